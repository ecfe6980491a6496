// Long texts on labels: a text broken into lines that fit a width, and those lines
// shown on labels of a few lines each. Both cost no more than the text's length,
// so a text of any size from a database or a service cannot freeze the window.
// The message box and the store's module cards use them.
#pragma once

#include <wx/string.h>

#include <functional>

class wxDC;
class wxSizer;
class wxStaticText;

namespace veldrix {

// The text in lines no wider than `width` pixels in the DC's font, each line
// measured whole: broken at a space where one fits, inside a word only where the
// word alone is wider (a link, a long version), never inside a character as the
// reader sees it (a letter with its combining accents). The text's own line
// breaks stay.
wxString WrapToWidth(wxDC& dc, const wxString& text, int width);

// The lines of a wrapped text on labels one under another, in the vertical sizer
// returned (each label expanded); `make` creates the label that shows the lines it
// is given.
wxSizer* LinesOnLabels(const wxString& lines, const std::function<wxStaticText*(const wxString&)>& make);

}  // namespace veldrix
