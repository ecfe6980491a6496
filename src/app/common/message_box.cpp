#include "app/common/message_box.h"

#include "app/common/text_folding.h"
#include "app/common/text_wrap.h"
#include "app/common/window_placement.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
// After the label it derives from.
#include <wx/generic/stattextg.h>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace veldrix {

const char* const kMessageDangerWords[12] = {"usun",     "usuń",     "nadpisa",  "zastąpi", "zastap",   "wyłączyć",
                                             "wylaczyc", "anulować", "anulowac", "zapisa",  "przerwać", "przerwac"};

const char* const kMessageErrorWords[7] = {
    "nie udało",         "błąd", "wystąpił problem", "nie można uruchomić", "nie można otworzyć", "nie można załadować",
    "nie można utworzyć"};

const char* const kMessageWarningWords[9] = {"podaj",          "wybierz",        "uzupełnij", "nie może", "nieprawidł",
                                             "brak uprawnień", "nie znaleziono", "musi",      "zaznacz"};

namespace {

constexpr long kButtonBits = wxYES | wxOK | wxNO | wxCANCEL | wxAPPLY | wxCLOSE | wxHELP;  // 0x107E
constexpr long kIconBits = 0xF00;

bool HasYesNo(long style) { return (style & (wxYES | wxNO)) != 0; }

bool ContainsAny(const wxString& normalized, std::initializer_list<const char*> words) {
  for (const char* word : words) {
    if (normalized.find(FoldCase(wxString::FromUTF8(word))) != wxString::npos) return true;
  }
  return false;
}

template <std::size_t N>
bool ContainsList(const wxString& text, const char* const (&words)[N]) {
  return ContainsAnyKeyword(text, words, N);
}

// A question that opens by asking to delete is about deleting, whatever else it
// mentions ("Usunąć ...? Zapisane dane pozostaną.").
bool AsksToDelete(const wxString& normalized) {
  wxString rest = normalized;
  rest.StartsWith("czy ", &rest);
  rest.StartsWith("na pewno ", &rest);
  return rest.StartsWith(wxString::FromUTF8("usunąć")) || rest.StartsWith("usunac");
}

bool IsGenericCaption(const wxString& caption) {
  static const char* const kGeneric[] = {"",     "message", "komunikat",    "pytanie", "informacja", "komunikat błędu",
                                         "blad", "błąd",    "welcome to..."};
  const wxString normalized = NormalizeMessageText(caption);
  for (const char* generic : kGeneric) {
    if (normalized == wxString::FromUTF8(generic)) return true;
  }
  return false;
}

int ResultToStyleFlag(int dialogResult) {
  switch (dialogResult) {
    case wxID_OK:
      return wxOK;
    case wxID_CANCEL:
      return wxCANCEL;
    case wxID_YES:
      return wxYES;
    case wxID_NO:
      return wxNO;
    default:
      return dialogResult;
  }
}

// Room the window manager's title bar takes beside the caption: the window's icon
// and its buttons.
constexpr int kTitleBarRoom = 120;
// Room around the box's client area that the window manager's frame takes, with
// its title bar, which the box never learns before it is shown.
constexpr int kFrameRoom = 60;
// A line longer than this many characters of the box's font is hard to read.
constexpr int kReadableChars = 80;
// The box's margin around its content, and the gap between its icon and its text.
constexpr int kMargin = 10;
constexpr int kIconGap = 20;

// The message's lines as the box lays them out: runs of text it wraps, and each line
// with the caret under it, which it keeps whole (`fixed`).
struct TextBlock {
  wxString text;
  bool fixed = false;
};

std::vector<TextBlock> SplitAtCarets(const wxString& message) {
  std::vector<TextBlock> blocks;
  const wxArrayString lines = wxSplit(message, '\n', '\0');
  wxString run;
  bool pending = false;
  const auto flush = [&] {
    if (pending) blocks.push_back({run, false});
    run.clear();
    pending = false;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i + 1 < lines.size() && IsCaretLine(lines[i + 1]) && !IsCaretLine(lines[i])) {
      flush();
      blocks.push_back({lines[i] + "\n" + lines[i + 1], true});
      ++i;
      continue;
    }
    if (pending) run << "\n";
    run << lines[i];
    pending = true;
  }
  flush();
  if (blocks.empty()) blocks.push_back({message, false});
  return blocks;
}

// The program's message box: the library's generic one lays every paragraph out on
// one line, however wide, and grows with its text past the screen. This one wraps the
// text to the screen it opens on, scrolls what is taller than the screen allows, so
// that its buttons stay in sight, and is at least as wide as the window manager's
// title bar needs for its caption.
class MessageDialog : public wxDialog {
 public:
  MessageDialog(wxWindow* parent, const MessageBoxLook& look)
      : wxDialog(OwnerOf(parent), wxID_ANY, look.caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
        style_(look.style) {
    KeepPositionOnFirstShow(this);
    const wxRect area = DisplayAreaOf(GetParent());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const wxBitmap icon =
        (style_ & kIconBits) ? wxArtProvider::GetMessageBoxIcon(static_cast<int>(style_)) : wxBitmap();
    int iconWidth = 0;
    if (icon.IsOk()) {
      row->Add(new wxStaticBitmap(this, wxID_ANY, icon), wxSizerFlags().Top().Border(wxRIGHT, kIconGap));
      iconWidth = icon.GetWidth() + kIconGap;
    }
    auto* scroller = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
    const int scrollbar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    const int room = area.width - 2 * kMargin - iconWidth - scrollbar - kFrameRoom;
    const int width = std::max(GetCharWidth() * 10, std::min(GetCharWidth() * kReadableChars, room));
    auto* inside = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(scroller, wxID_ANY, wxString());
    const int lineHeight = text->GetCharHeight();
    wxScreenDC dc;
    dc.SetFont(text->GetFont());
    for (const TextBlock& block : SplitAtCarets(look.message)) {
      if (block.fixed) {
        // Drawn and measured by the library in the font it is given: GTK's label
        // measures a font set before it is shown in its old one, and wraps the line.
        auto* pair = new wxGenericStaticText(scroller, wxID_ANY, wxString());
        pair->SetFont(wxFont(wxFontInfo(GetFont().GetPointSize()).Family(wxFONTFAMILY_TELETYPE)));
        pair->SetLabelText(block.text);
        inside->Add(pair);
        continue;
      }
      inside->Add(LinesOnLabels(WrapToWidth(dc, block.text, width), [&](const wxString& lines) {
        if (!text) text = new wxStaticText(scroller, wxID_ANY, wxString());
        // As written: an "&" of the message marks no mnemonic.
        text->SetLabelText(lines);
        return std::exchange(text, nullptr);
      }));
    }
    if (text) text->Destroy();
    scroller->SetSizer(inside);
    row->Add(scroller, wxSizerFlags(1).Expand());
    sizer->Add(row, wxSizerFlags(1).Expand().Border(wxLEFT | wxRIGHT | wxTOP, kMargin));
    if (wxSizer* buttons = CreateButtons(look)) sizer->Add(buttons, wxSizerFlags().Border(wxALL, kMargin).Expand());
    // What the rest of the box takes decides how tall the text may be.
    const wxSize textSize = inside->CalcMin();
    scroller->SetMinSize(wxSize(textSize.x, 0));
    const int height = area.height - sizer->CalcMin().y - kFrameRoom;
    if (textSize.y > height) {
      scroller->SetScrollRate(0, lineHeight);
      scroller->SetMinSize(wxSize(textSize.x + scrollbar, std::max(height, lineHeight * 3)));
    } else {
      scroller->SetMinSize(textSize);
    }
    SetSizerAndFit(sizer);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { EndModal(event.GetId()); });
    if (style_ & wxCENTRE) Centre(wxBOTH | wxCENTER_FRAME);
  }

  // A box asked for without a window opens over the program's window, as modal
  // dialogs do, where that is in sight.
  static wxWindow* OwnerOf(wxWindow* parent) {
    if (parent) return parent;
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    return top && top->IsShown() && !top->IsBeingDeleted() ? top : nullptr;
  }

  bool Show(bool show) override {
    if (show) {
      // Title bars show their captions in bold, seldom larger than the window's text.
      wxFont font = GetFont();
      font.MakeBold();
      int caption = 0;
      GetTextExtent(GetTitle(), &caption, nullptr, nullptr, nullptr, &font);
      if (GetSize().x < caption + kTitleBarRoom) {
        SetSize(caption + kTitleBarRoom, GetSize().y);
        Centre(wxBOTH | wxCENTER_FRAME);
      }
    }
    return wxDialog::Show(show);
  }

 private:
  // The buttons of the style with the chosen labels, the default one focused so that
  // Enter presses it.
  wxSizer* CreateButtons(const MessageBoxLook& look) {
    auto* buttons = new wxStdDialogButtonSizer;
    wxButton* preferred = nullptr;
    const auto add = [&](long flag, int id, const wxString& label) {
      if (!(style_ & flag)) return static_cast<wxButton*>(nullptr);
      auto* button = new wxButton(this, id, label);
      buttons->AddButton(button);
      return button;
    };
    preferred = add(wxOK, wxID_OK, wxString());
    wxButton* cancel = add(wxCANCEL, wxID_CANCEL, look.cancelLabel);
    if (cancel && (style_ & wxCANCEL_DEFAULT)) preferred = cancel;
    wxButton* yes = add(wxYES, wxID_YES, look.yesLabel);
    wxButton* no = add(wxNO, wxID_NO, look.noLabel);
    if (no && (style_ & wxNO_DEFAULT)) {
      preferred = no;
    } else if (!preferred) {
      preferred = yes;
    }
    add(wxHELP, wxID_HELP, wxString());
    if (preferred) {
      preferred->SetDefault();
      preferred->SetFocus();
    }
    buttons->Realize();
    return CreateSeparatedSizer(buttons);
  }

  long style_;
};

MessageBoxHandler& InstalledHandler() {
  static MessageBoxHandler handler;
  return handler;
}

// GUI thread only, as the boxes.
int openBoxes = 0;
std::vector<std::function<void()>> afterBoxes;
std::vector<const MessageBoxWatch::Seen*> watches;

// Shows the box through the test hook or as the dialog, told to the watches and
// counted while it is open.
int RunBox(const MessageBoxLook& look, wxWindow* parent) {
  for (const MessageBoxWatch::Seen* seen : watches) (*seen)(look, parent);
  ++openBoxes;
  const int result = InstalledHandler() ? InstalledHandler()(look, parent) : ShowMessageDialog(look, parent);
  if (--openBoxes == 0) {
    std::vector<std::function<void()>> waiting;
    waiting.swap(afterBoxes);
    for (const auto& then : waiting) then();
  }
  return ResultToStyleFlag(result);
}

}  // namespace

bool IsCaretLine(const wxString& line) {
  const size_t caret = line.find_first_not_of(' ');
  return caret != wxString::npos && caret + 1 == line.length() && line[caret] == '^';
}

wxString NormalizeMessageText(const wxString& text) {
  wxString trimmed(text);
  trimmed.Trim(true).Trim(false);
  return FoldCase(trimmed);
}

bool ContainsAnyKeyword(const wxString& text, const char* const* words, std::size_t count) {
  const wxString normalized = NormalizeMessageText(text);
  for (std::size_t i = 0; i < count; ++i) {
    if (normalized.find(FoldCase(wxString::FromUTF8(words[i]))) != wxString::npos) return true;
  }
  return false;
}

long ChooseMessageStyle(const wxString& message, long style) {
  style |= wxCENTRE;
  if ((style & kButtonBits) == 0) style |= wxOK;

  const long icon = style & kIconBits;
  const bool yesNo = HasYesNo(style);
  // A Yes/No box never shows the question icon: a risky question gets the
  // exclamation mark, any other the information icon.
  if ((yesNo && (icon & wxICON_QUESTION)) || (yesNo && icon == 0)) {
    const long chosen = ContainsList(message, kMessageDangerWords) ? wxICON_EXCLAMATION : wxICON_INFORMATION;
    return (style & ~kIconBits) | chosen;
  }
  if (icon == 0) {
    if (ContainsList(message, kMessageErrorWords)) return style | wxICON_ERROR;
    if (ContainsList(message, kMessageWarningWords)) return style | wxICON_EXCLAMATION;
    return style | wxICON_INFORMATION;
  }
  return style;
}

wxString ChooseMessageCaption(const wxString& caption, long style, const wxString& message) {
  if (!IsGenericCaption(caption)) return caption;
  if (HasYesNo(style)) {
    const wxString text = NormalizeMessageText(message);
    return ContainsAny(text, {"zapisa"}) && !AsksToDelete(text) ? wxString(L"Niezapisane zmiany")
                                                                : wxString(L"Potwierdzenie");
  }
  if (style & wxICON_ERROR) return L"Błąd";
  if (style & wxICON_EXCLAMATION) return L"Sprawdź dane";
  if (style & wxICON_INFORMATION) return L"Informacja";
  if (ContainsList(message, kMessageWarningWords) || ContainsList(message, kMessageErrorWords)) return L"Informacja";
  return "Veldrix";
}

bool ChooseMessageButtonLabels(const wxString& message, long style, wxString* yesLabel, wxString* noLabel) {
  if (!HasYesNo(style)) return false;
  const wxString text = NormalizeMessageText(message);
  struct Rule {
    std::initializer_list<const char*> words;
    const wchar_t* yes;
    const wchar_t* no;
  };
  static const Rule kSave{{"zapisa"}, L"Zapisz", L"Nie zapisuj"};
  static const Rule kDelete{{"usun", "usuń", "usunąć", "usunac"}, L"Usuń", L"Nie usuwaj"};
  static const Rule kSwitchOff{{"wyłączyć", "wylaczyc"}, L"Wyłącz", L"Nie wyłączaj"};
  static const Rule kUpdate{{"zaktualizować", "zaktualizowac"}, L"Aktualizuj", L"Później"};
  static const Rule kCancel{{"anulować", "anulowac"}, L"Anuluj zmiany", L"Wróć"};
  static const Rule kRenumber{{"przenumer"}, L"Przenumeruj", L"Anuluj"};
  // The first whose word the message holds wins; a delete question wins over all.
  static const Rule* const kRules[] = {&kSave, &kDelete, &kSwitchOff, &kUpdate, &kCancel, &kRenumber};
  const Rule* match = AsksToDelete(text) ? &kDelete : nullptr;
  for (const Rule* rule : kRules) {
    if (!match && ContainsAny(text, rule->words)) match = rule;
  }
  const wchar_t* yes = match ? match->yes : L"Tak";
  const wchar_t* no = match ? match->no : L"Nie";
  if (yesLabel) *yesLabel = yes;
  if (noLabel) *noLabel = no;
  return true;
}

MessageBoxLook DescribeMessageBox(const wxString& message, const wxString& caption, long style) {
  MessageBoxLook look;
  look.message = message;
  look.style = ChooseMessageStyle(message, style);
  look.caption = ChooseMessageCaption(caption, look.style, message);
  ChooseMessageButtonLabels(message, look.style, &look.yesLabel, &look.noLabel);
  return look;
}

int ShowMessageDialog(const MessageBoxLook& look, wxWindow* parent) {
  MessageDialog dialog(parent, look);
  return dialog.ShowModal();
}

int ShowMessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent) {
  return RunBox(DescribeMessageBox(message, caption, style), parent);
}

int AskWithLabels(const wxString& message, const wxString& caption, long style, wxWindow* parent,
                  const wxString& yesLabel, const wxString& noLabel, const wxString& cancelLabel) {
  MessageBoxLook look;
  look.message = message;
  look.caption = caption;
  look.style = style | wxCENTRE;
  look.yesLabel = yesLabel;
  look.noLabel = noLabel;
  if (style & wxCANCEL) look.cancelLabel = cancelLabel;
  return RunBox(look, parent);
}

bool MessageBoxOpen() { return openBoxes > 0; }

void WhenNoMessageBox(std::function<void()> then) {
  if (openBoxes == 0) {
    then();
  } else {
    afterBoxes.push_back(std::move(then));
  }
}

MessageBoxWatch::MessageBoxWatch(Seen seen) : seen_(std::move(seen)) { watches.push_back(&seen_); }

MessageBoxWatch::~MessageBoxWatch() { watches.erase(std::find(watches.begin(), watches.end(), &seen_)); }

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  return std::exchange(InstalledHandler(), std::move(handler));
}

MessageBoxRecorder::MessageBoxRecorder(int defaultAnswer) : defaultAnswer_(defaultAnswer) {
  previous_ = SetMessageBoxHandler([this](const MessageBoxLook& box, wxWindow*) {
    shown_.push_back(box);
    if (answers_.empty()) return defaultAnswer_;
    const int answer = answers_.front();
    answers_.erase(answers_.begin());
    return answer;
  });
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxHandler(std::move(previous_)); }

void MessageBoxRecorder::AnswerNext(int dialogResult) { answers_.push_back(dialogResult); }

}  // namespace veldrix
