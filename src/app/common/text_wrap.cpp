#include "app/common/text_wrap.h"

#include <wx/arrstr.h>
#include <wx/dc.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veldrix {

namespace {

// GTK lays a label out whole again for each question about its size, at a cost that
// grows faster than its length: a long text takes one label per this many lines.
constexpr size_t kLinesPerLabel = 20;

// Pango counts widths in 1/1024 of a pixel in an int, which a run of a few hundred
// thousand characters overflows: nothing longer than this is measured at once.
constexpr size_t kMeasuredPiece = 4096;

// Where the text may be broken without splitting a character as the reader sees it
// (a letter with its combining accents, an emoji sequence), in order, from 0 to the
// text's length.
std::vector<size_t> CharacterEnds(const wxString& text) {
  std::vector<size_t> ends{0};
  const std::wstring wide = text.ToStdWstring();
  const icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(wide.data()), static_cast<int32_t>(wide.size()));
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) {
    for (size_t at = 1; at <= text.size(); ++at) ends.push_back(at);
    return ends;
  }
  characters->setText(unicode);
  // The iterator counts UTF-16 units, the text whole code points.
  int32_t unit = 0;
  for (int32_t next = characters->next(); next != icu::BreakIterator::DONE; next = characters->next()) {
    ends.push_back(ends.back() + static_cast<size_t>(unicode.countChar32(unit, next - unit)));
    unit = next;
  }
  if (ends.back() != text.size()) ends.push_back(text.size());
  return ends;
}

// The width of the text up to each of `ends`, estimated from the DC's partial
// extents a piece at a time. GTK gives those one per glyph cluster, and a ligature
// is one cluster of several characters, so they only choose which lines to measure
// whole. Empty when the DC gives none.
std::vector<int> EstimatedWidths(wxDC& dc, const wxString& text, const std::vector<size_t>& ends) {
  std::vector<int> widths(ends.size(), 0);
  wxArrayInt partial;
  for (size_t first = 0; first + 1 < ends.size();) {
    size_t last = first + 1;
    while (last + 1 < ends.size() && ends[last + 1] - ends[first] <= kMeasuredPiece) ++last;
    const wxString piece = text.substr(ends[first], ends[last] - ends[first]);
    if (!dc.GetPartialTextExtents(piece, partial) || partial.size() != piece.size()) return {};
    for (size_t k = first + 1; k < last; ++k) widths[k] = widths[first] + partial[k - first - 1];
    widths[last] = widths[first] + partial.Last();
    first = last;
  }
  return widths;
}

// One paragraph in lines. Each line costs what its own characters do: the estimate
// says where it ends, a few measures of the line whole settle it (the estimate may
// be off by a character or two), and its last space is looked for in it alone.
void WrapParagraph(wxDC& dc, const wxString& paragraph, int width, wxString* out) {
  const std::vector<size_t> ends = CharacterEnds(paragraph);
  const size_t last = ends.size() - 1;
  const std::vector<int> estimate = EstimatedWidths(dc, paragraph, ends);
  // The character beginning at ends[k] is a space of its own, no accent on it.
  const auto isSpace = [&](size_t k) { return ends[k + 1] - ends[k] == 1 && paragraph[ends[k]] == ' '; };
  size_t start = 0;
  while (start < last) {
    const auto fits = [&](size_t end) {
      const size_t count = ends[end] - ends[start];
      return count <= kMeasuredPiece && dc.GetTextExtent(paragraph.substr(ends[start], count)).x <= width;
    };
    size_t guess = start + 1;
    while (!estimate.empty() && guess < last && estimate[guess + 1] - estimate[start] <= width) ++guess;
    // The last end that fits lies between `low` (fits, or the line's start) and
    // `high` (too wide, or past the paragraph): searched outwards from the guess in
    // doubling steps, then by halving.
    size_t low = start;
    size_t high = last + 1;
    if (fits(guess)) {
      low = guess;
      for (size_t step = 1; low < last; step *= 2) {
        const size_t next = std::min(low + step, last);
        if (!fits(next)) {
          high = next;
          break;
        }
        low = next;
      }
    } else {
      high = guess;
      for (size_t step = 1; high > start + 1; step *= 2) {
        const size_t next = high - std::min(step, high - start - 1);
        if (fits(next)) {
          low = next;
          break;
        }
        high = next;
      }
    }
    while (high - low > 1) {
      const size_t middle = low + (high - low) / 2;
      (fits(middle) ? low : high) = middle;
    }
    if (low == last) break;
    // The first character even when it alone is too wide.
    const size_t end = std::max(low, start + 1);
    // Broken at the last space of the line, the one right after it included; inside
    // the word where there is none.
    size_t cut = end;
    for (size_t k = start + 1; k <= end && k < last; ++k) {
      if (isSpace(k)) cut = k;
    }
    size_t lineEnd = cut;
    while (lineEnd > start && isSpace(lineEnd - 1)) --lineEnd;
    out->append(paragraph, ends[start], ends[lineEnd] - ends[start]).append("\n");
    start = cut;
    while (start < last && isSpace(start)) ++start;
  }
  out->append(paragraph, ends[start], wxString::npos);
}

}  // namespace

wxString WrapToWidth(wxDC& dc, const wxString& text, int width) {
  wxString wrapped;
  const wxArrayString paragraphs = wxSplit(text, '\n', '\0');
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    if (i > 0) wrapped << '\n';
    WrapParagraph(dc, paragraphs[i], width, &wrapped);
  }
  return wrapped;
}

wxSizer* LinesOnLabels(const wxString& lines, const std::function<wxStaticText*(const wxString&)>& make) {
  auto* labels = new wxBoxSizer(wxVERTICAL);
  for (size_t start = 0, end = 0, count = 0; start <= lines.size(); ++end) {
    if (end < lines.size() && (lines[end] != '\n' || ++count % kLinesPerLabel != 0)) continue;
    labels->Add(make(lines.substr(start, end - start)), 0, wxEXPAND);
    start = end + 1;
  }
  return labels;
}

}  // namespace veldrix
