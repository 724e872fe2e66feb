#include "ocr/stray_cjk.h"

#include <algorithm>
#include <set>

#include <leptonica/allheaders.h>
#include <opencv2/imgproc.hpp>

namespace folica::ocr {

std::vector<uint32_t> codePoints(const std::string& text) {
  std::vector<uint32_t> out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = s[i];
    const size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    if (len == 1 || i + len > text.size()) {
      out.push_back(c);
      ++i;
      continue;
    }
    uint32_t cp = c & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

bool isCjk(uint32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3000 && c <= 0x303F) ||
         (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0x31C0 && c <= 0x31EF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

namespace {

bool isLatinLetter(uint32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

// Letters and digits of the alphabetic scripts the other models read.
bool isAlphabetic(uint32_t c) {
  return (c >= '0' && c <= '9') || isLatinLetter(c) || (c >= 0x370 && c <= 0x3FF) || (c >= 0x400 && c <= 0x52F);
}

// Kana, han and hangul: the characters, not the CJK punctuation.
bool cjkCharacter(uint32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF);
}

bool cjkOnly(const std::vector<uint32_t>& cps) {
  return !cps.empty() && std::all_of(cps.begin(), cps.end(), cjkCharacter);
}

struct Tally {
  size_t alphabetic = 0;
  size_t cjk = 0;
};

Tally tally(const std::string& text) {
  Tally t;
  for (uint32_t c : codePoints(text)) {
    t.alphabetic += isAlphabetic(c) ? 1 : 0;
    t.cjk += isCjk(c) ? 1 : 0;
  }
  return t;
}

int boxLeft(const Word& w) { return static_cast<int>(w.box[0].x); }
int boxTop(const Word& w) { return static_cast<int>(w.box[0].y); }
int boxRight(const Word& w) { return static_cast<int>(w.box[2].x); }
int boxBottom(const Word& w) { return static_cast<int>(w.box[2].y); }

Quad quadOf(int left, int top, int right, int bottom) {
  return {Point{double(left), double(top)}, Point{double(right), double(top)}, Point{double(right), double(bottom)},
          Point{double(left), double(bottom)}};
}

// Whether the ink reaching into the column [left, right) of the line band
// is too flat or small to be a CJK character beside the line's letters.
// tesseract places a character only roughly, at times beside its ink, so
// the column reaches from the character before it to the one after.
// Whole marks are measured, strokes a little apart taken as one, so a
// character whose column tesseract placed over one of its strokes still
// counts at its full height.
bool markShaped(Pix* ink, int left, int right, int top, int bottom) {
  const int band = bottom - top;
  if (band <= 0 || right <= left) return true;
  const int width = static_cast<int>(pixGetWidth(ink)), height = static_cast<int>(pixGetHeight(ink));
  const int x0 = std::max(0, left - band), x1 = std::min(width, right + band);
  const int y0 = std::max(0, top), y1 = std::min(height, bottom);
  if (x1 <= x0 || y1 <= y0) return true;
  cv::Mat crop(y1 - y0, x1 - x0, CV_8UC1, cv::Scalar(0));
  const l_uint32* data = pixGetData(ink);
  const int wpl = pixGetWpl(ink);
  for (int y = y0; y < y1; ++y) {
    const l_uint32* row = data + static_cast<size_t>(y) * static_cast<size_t>(wpl);
    uint8_t* out = crop.ptr<uint8_t>(y - y0);
    for (int x = x0; x < x1; ++x)
      if (GET_DATA_BIT(row, x)) out[x - x0] = 255;
  }
  const int reach = std::max(1, band / 10);
  cv::dilate(crop, crop, cv::getStructuringElement(cv::MORPH_RECT, {reach, reach}));
  // The column spreads as far as the neighbouring characters; short of them
  // by the widening, so their ink is not taken for this one's.
  if (right - left > 2 * reach) {
    left += reach;
    right -= reach;
  } else {
    left = (left + right) / 2;
    right = left + 1;
  }
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(crop, labels, stats, centroids, 8, CV_32S);
  int inkTop = INT32_MAX, inkBottom = -1;
  for (int i = 1; i < count; ++i) {
    const int sx = stats.at<int>(i, cv::CC_STAT_LEFT) + x0;
    const int sw = stats.at<int>(i, cv::CC_STAT_WIDTH);
    if (sx >= right || sx + sw <= left) continue;
    const int sy = stats.at<int>(i, cv::CC_STAT_TOP);
    inkTop = std::min(inkTop, sy);
    inkBottom = std::max(inkBottom, sy + stats.at<int>(i, cv::CC_STAT_HEIGHT) - (reach - 1));
  }
  if (inkBottom < 0) return true;
  // A CJK character set beside letters is as tall as their capitals or
  // more; dashes, bullets, carets and specks stay under half the line.
  return 100 * (inkBottom - inkTop) <= 55 * band;
}

bool symbolsOnly(const std::vector<Word>& words) {
  if (words.empty()) return false;
  for (const auto& w : words) {
    const Tally t = tally(w.text);
    if (t.alphabetic > 0 || t.cjk > 0) return false;
  }
  return true;
}

}  // namespace

// With a Chinese, Japanese or Korean model loaded beside a Latin one, marks
// on a Latin page (crosses, ticks, specks in a row) come out as runs of CJK
// characters. On a page whose letters are nearly all Latin, a run of
// CJK-only words on one line goes when it is one character repeated or
// recognised with low confidence; CJK text a person wrote there stays.
bool dropStrayCjkRuns(std::vector<Word>& words, std::vector<WordPlace>& places) {
  if (places.size() != words.size()) return false;
  size_t latin = 0, cjk = 0;
  std::vector<std::vector<uint32_t>> cps;
  cps.reserve(words.size());
  for (const auto& w : words) {
    cps.push_back(codePoints(w.text));
    for (uint32_t c : cps.back()) {
      latin += isLatinLetter(c) ? 1 : 0;
      cjk += cjkCharacter(c) ? 1 : 0;
    }
  }
  if (cjk == 0 || latin < 20 || latin < 4 * cjk) return false;
  std::vector<bool> drop(words.size(), false);
  bool any = false;
  for (size_t i = 0; i < words.size();) {
    if (!cjkOnly(cps[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    std::set<uint32_t> distinct;
    size_t count = 0;
    double confidence = 0;
    while (end < words.size() && words[end].line_id == words[i].line_id && cjkOnly(cps[end])) {
      distinct.insert(cps[end].begin(), cps[end].end());
      count += cps[end].size();
      confidence += words[end].confidence;
      ++end;
    }
    confidence /= static_cast<double>(end - i);
    const bool repeated = count >= 3 && distinct.size() == 1;
    if (repeated || confidence < 60) {
      for (size_t k = i; k < end; ++k) drop[k] = true;
      any = true;
    }
    i = end;
  }
  if (!any) return false;
  std::vector<Word> kept;
  std::vector<WordPlace> keptPlaces;
  for (size_t i = 0; i < words.size(); ++i) {
    if (drop[i]) continue;
    kept.push_back(std::move(words[i]));
    keptPlaces.push_back(std::move(places[i]));
  }
  words = std::move(kept);
  places = std::move(keptPlaces);
  return true;
}

void noteSeparators(const std::string& text, const std::vector<Word>& words, std::vector<WordPlace>& places) {
  size_t cursor = 0;
  for (size_t i = 0; i < words.size() && i < places.size(); ++i) {
    // A word tesseract's text does not hold at this point (a blank one, which
    // its text places elsewhere) keeps its space and moves nothing on.
    const size_t at = text.find(words[i].text, cursor);
    if (at == std::string::npos || text.find_first_not_of(" \t\r\n", cursor) < at) continue;
    places[i].before = text.substr(cursor, at - cursor);
    cursor = at + words[i].text.size();
  }
}

std::string joinWords(const std::vector<Word>& words, const std::vector<WordPlace>& places) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) {
      const Word& prev = words[i - 1];
      const bool brokenBefore = i < places.size() && places[i].before.find('\n') != std::string::npos;
      if (words[i].line_id != prev.line_id) {
        if (brokenBefore) {
          text += places[i].before;
        } else {
          text += '\n';
          if (words[i].paragraph_id != prev.paragraph_id || words[i].block_id != prev.block_id) text += '\n';
        }
      } else {
        text += i < places.size() && !brokenBefore ? places[i].before : std::string(" ");
      }
    }
    text += words[i].text;
  }
  if (!text.empty()) text += '\n';
  return text;
}

bool mendStrayCjkMarks(std::vector<Word>& words, std::vector<WordPlace>& places, Pix* ink,
                       const AlphabeticReader& read) {
  if (!ink || places.size() != words.size() || pixGetDepth(ink) != 1) return false;
  const int pageWidth = static_cast<int>(pixGetWidth(ink)), pageHeight = static_cast<int>(pixGetHeight(ink));
  std::vector<Tally> tallies;
  tallies.reserve(words.size());
  Tally page;
  for (const auto& w : words) {
    tallies.push_back(tally(w.text));
    page.alphabetic += tallies.back().alphabetic;
    page.cjk += tallies.back().cjk;
  }
  if (page.cjk == 0) return false;
  const bool alphabeticPage = page.alphabetic >= 20 && page.alphabetic >= 4 * page.cjk;

  std::vector<Word> out;
  std::vector<WordPlace> outPlaces;
  bool changed = false;
  auto keep = [&](size_t i) {
    out.push_back(std::move(words[i]));
    outPlaces.push_back(std::move(places[i]));
  };
  auto put = [&](std::vector<Word> replacement, const Word& like, const WordPlace& place) {
    for (size_t k = 0; k < replacement.size(); ++k) {
      Word& w = replacement[k];
      w.block_id = like.block_id;
      w.paragraph_id = like.paragraph_id;
      w.line_id = like.line_id;
      out.push_back(std::move(w));
      outPlaces.push_back(WordPlace{place.lineTop, place.lineBottom, k == 0 ? place.before : " ", {}});
    }
  };

  for (size_t lineStart = 0; lineStart < words.size();) {
    size_t lineEnd = lineStart;
    Tally line;
    while (lineEnd < words.size() && words[lineEnd].line_id == words[lineStart].line_id) {
      line.alphabetic += tallies[lineEnd].alphabetic;
      line.cjk += tallies[lineEnd].cjk;
      ++lineEnd;
    }
    // A line of CJK text quoting alphabetic words carries a CJK character
    // for every two or three letters at least, and its punctuation, small
    // characters and a full stop after a quoted word are its own. A line of
    // nothing but CJK counts as marks only on an alphabetic page.
    const bool eligible =
        line.cjk > 0 && (line.alphabetic >= 3 * line.cjk || (line.alphabetic == 0 && alphabeticPage));
    if (!eligible) {
      for (size_t i = lineStart; i < lineEnd; ++i) keep(i);
      lineStart = lineEnd;
      continue;
    }
    const int top = places[lineStart].lineTop, bottom = places[lineStart].lineBottom;
    const int band = std::max(1, bottom - top);
    // The words first..last stand between these columns: their neighbours'
    // edges, or a line's height out at the ends of the line.
    auto leftLimit = [&](size_t first) {
      const int own = boxLeft(words[first]) - band;
      return first > lineStart ? std::max(own, boxRight(words[first - 1]) + 1) : std::max(0, own);
    };
    auto rightLimit = [&](size_t last) {
      const int own = boxRight(words[last]) + band;
      return last + 1 < lineEnd ? std::min(own, boxLeft(words[last + 1]) - 1) : std::min(pageWidth, own);
    };
    auto allMarks = [&](size_t first, size_t last) {
      std::vector<const Glyph*> glyphs;
      for (size_t k = first; k <= last; ++k) {
        if (places[k].glyphs.empty()) return false;
        for (const auto& g : places[k].glyphs) glyphs.push_back(&g);
      }
      for (size_t k = 0; k < glyphs.size(); ++k) {
        if (tally(glyphs[k]->text).cjk == 0) continue;
        const int left = std::min(glyphs[k]->left, k > 0 ? glyphs[k - 1]->right : leftLimit(first));
        const int right = std::max(glyphs[k]->right, k + 1 < glyphs.size() ? glyphs[k + 1]->left : rightLimit(last));
        if (!markShaped(ink, left, right, top, bottom)) return false;
      }
      return true;
    };
    // What the alphabetic models read between the neighbours of the words
    // first..last. They read the neighbours too: a dash alone in its box
    // reads as an underscore, between two words as the dash it is.
    auto reread = [&](size_t first, size_t last) {
      const int from = leftLimit(first), to = rightLimit(last);
      const size_t before = first > lineStart ? first - 1 : first, after = last + 1 < lineEnd ? last + 1 : last;
      const int left = std::max(0, std::min(from, boxLeft(words[before])));
      const int right = std::min(pageWidth, std::max(to, boxRight(words[after])));
      int t = std::max(0, top - band / 8), b = std::min(pageHeight, bottom + band / 8);
      for (size_t k = before; k <= after; ++k) {
        t = std::min(t, boxTop(words[k]));
        b = std::max(b, boxBottom(words[k]));
      }
      std::vector<Word> between;
      if (right <= left || b <= t) return between;
      for (auto& w : read(left, t, right - left, b - t)) {
        const int middle = (boxLeft(w) + boxRight(w)) / 2;
        if (middle > from && middle < to) between.push_back(std::move(w));
      }
      return between;
    };

    for (size_t i = lineStart; i < lineEnd;) {
      const Tally& t = tallies[i];
      if (t.cjk == 0) {
        keep(i++);
        continue;
      }
      if (t.alphabetic > 0) {
        // A mark read as a CJK character inside an alphabetic word goes and
        // the letters either side of it stay apart.
        std::string glyphText;
        for (const auto& g : places[i].glyphs) glyphText += g.text;
        if (glyphText != words[i].text || !allMarks(i, i)) {
          keep(i++);
          continue;
        }
        // The mark is the CJK character with the punctuation read beside it
        // (a bullet read as “。 ).
        const auto& glyphs = places[i].glyphs;
        std::vector<bool> cut(glyphs.size(), false);
        for (size_t k = 0; k < glyphs.size(); ++k) {
          if (tally(glyphs[k].text).cjk == 0) continue;
          cut[k] = true;
          for (size_t j = k; j-- > 0 && tally(glyphs[j].text).alphabetic == 0;) cut[j] = true;
          for (size_t j = k + 1; j < glyphs.size() && tally(glyphs[j].text).alphabetic == 0; ++j) cut[j] = true;
        }
        std::vector<Word> pieces;
        for (size_t k = 0; k < glyphs.size(); ++k) {
          const Glyph& g = glyphs[k];
          if (cut[k]) {
            if (!pieces.empty() && !pieces.back().text.empty()) pieces.push_back(Word());
            continue;
          }
          if (pieces.empty()) pieces.push_back(Word());
          Word& piece = pieces.back();
          if (piece.text.empty()) {
            piece.confidence = words[i].confidence;
            piece.box = quadOf(g.left, boxTop(words[i]), g.right, boxBottom(words[i]));
          }
          piece.text += g.text;
          piece.box[1].x = piece.box[2].x = g.right;
        }
        if (!pieces.empty() && pieces.back().text.empty()) pieces.pop_back();
        put(std::move(pieces), words[i], places[i]);
        changed = true;
        ++i;
        continue;
      }
      // A run of CJK-only words between alphabetic ones (or alone on its
      // line), all of it marks.
      size_t end = i;
      while (end < lineEnd && tallies[end].cjk > 0 && tallies[end].alphabetic == 0) ++end;
      const bool beforeAlphabetic = i == lineStart || tallies[i - 1].cjk == 0;
      const bool afterAlphabetic = end == lineEnd || tallies[end].cjk == 0;
      if (!beforeAlphabetic || !afterAlphabetic || !allMarks(i, end - 1)) {
        while (i < end) keep(i++);
        continue;
      }
      // The marks are read as the alphabetic models see them when that is
      // punctuation or a symbol and go otherwise: letters read into a dash
      // or a speck are as stray as the CJK character was.
      std::vector<Word> again = reread(i, end - 1);
      if (symbolsOnly(again)) put(std::move(again), words[i], places[i]);
      changed = true;
      i = end;
    }
    lineStart = lineEnd;
  }
  // Every word went through `out`, changed or not.
  words = std::move(out);
  places = std::move(outPlaces);
  return changed;
}

}  // namespace folica::ocr
