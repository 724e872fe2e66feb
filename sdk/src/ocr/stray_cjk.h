#pragma once

// Chinese, Japanese and Korean characters that a CJK model, loaded beside an
// alphabetic one, reads into alphabetic text from marks that are no such
// characters: dashes, bullets, carets, stars, rows of crosses.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ocr/ocr_page.h"

struct Pix;

namespace folica::ocr {

// Code points of UTF-8 text; malformed bytes count as themselves.
std::vector<uint32_t> codePoints(const std::string& text);
// Han, kana, hangul and the CJK symbols, punctuation and full-width forms.
bool isCjk(uint32_t c);

// One character of a word as tesseract placed it across the line.
struct Glyph {
  std::string text;
  int left = 0;
  int right = 0;
};

// Where a word stands: the band of its line, what parts it from the word
// before it in tesseract's own text (no space between CJK words, a space
// between others) and, for a word holding a CJK character, its characters
// (left empty for the others).
struct WordPlace {
  int lineTop = 0;
  int lineBottom = 0;
  std::string before = " ";
  std::vector<Glyph> glyphs;
};

// Fills each place's `before` from `text`, the text tesseract made of
// `words`; a word not found there keeps a space.
void noteSeparators(const std::string& text, const std::vector<Word>& words, std::vector<WordPlace>& places);
// The page text from its words as tesseract lays it out: the separators
// noted within a line, a line feed after each line and a blank line between
// paragraphs.
std::string joinWords(const std::vector<Word>& words, const std::vector<WordPlace>& places);

// Reads a rectangle of the page again with the alphabetic models alone and
// gives its words in page coordinates.
using AlphabeticReader = std::function<std::vector<Word>(int left, int top, int width, int height)>;

// On a page whose letters are nearly all alphabetic, drops runs of CJK-only
// words on one line that repeat one character or read with low confidence.
// `places` runs beside `words` and is kept beside it.
bool dropStrayCjkRuns(std::vector<Word>& words, std::vector<WordPlace>& places);

// Mends CJK characters standing among alphabetic words of a line that is
// nearly all letters, where the ink under them (`ink`: the recognised page's
// black and white, ink set) is a mark rather than a character: flatter or
// smaller than a CJK character can be beside the line's letters. Such a run
// is replaced by what the alphabetic models alone read there when that is
// punctuation or a symbol, and dropped otherwise; a mark inside an
// alphabetic word is cut out. A character as large as CJK characters are
// stays. `places` runs beside `words` and is kept beside it. True when a
// word changed.
bool mendStrayCjkMarks(std::vector<Word>& words, std::vector<WordPlace>& places, Pix* ink,
                       const AlphabeticReader& read);

}  // namespace folica::ocr
