#include <algorithm>
#include <chrono>
#include <string>
#include <vector>
#include <memory>

#include <opencv2/imgproc.hpp>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "common/log.h"
#include "ocr/ocr_engine.h"
#include "ocr/stray_cjk.h"

namespace folica {

namespace ocr {

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count()) /
         1e6;
}

cv::Mat verifiedRules(const cv::Mat& ink, cv::Size kernel, bool horizontal, int widthLimit) {
  cv::Mat opened;
  cv::morphologyEx(ink, opened, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, kernel));
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(opened, labels, stats, centroids, 8, CV_32S);
  cv::Mat mask = cv::Mat::zeros(ink.size(), CV_8UC1);
  std::vector<uint8_t> keep(static_cast<size_t>(count), 0);
  bool any = false;
  for (int i = 1; i < count; ++i) {
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH);
    const int h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    const int thickness = horizontal ? h : w;
    const int length = horizontal ? w : h;
    if (thickness <= widthLimit && static_cast<int64_t>(length) >= 16 * static_cast<int64_t>(thickness)) {
      keep[static_cast<size_t>(i)] = 1;
      any = true;
    }
  }
  if (!any) return mask;
  for (int y = 0; y < labels.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    uint8_t* m = mask.ptr<uint8_t>(y);
    for (int x = 0; x < labels.cols; ++x)
      if (keep[static_cast<size_t>(l[x])]) m[x] = 255;
  }
  return mask;
}

// RAII guard: the recognition instance never keeps an image or results, and
// is back in automatic segmentation, whatever way the analysis leaves.
class RecognitionScope {
 public:
  explicit RecognitionScope(tesseract::TessBaseAPI& api) : api_(api) {}
  ~RecognitionScope() {
    api_.Clear();
    api_.SetPageSegMode(tesseract::PSM_AUTO);
  }

 private:
  tesseract::TessBaseAPI& api_;
};

bool onlyWhitespace(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

// Whether a tesseract model reads Chinese, Japanese or Korean.
bool cjkModel(const std::string& code) {
  for (const char* prefix : {"chi_sim", "chi_tra", "jpn", "kor"})
    if (code.rfind(prefix, 0) == 0) return true;
  return false;
}

bool holdsCjk(const std::string& text) {
  // Most words hold no byte that leads a code point from U+1100 on.
  if (std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xE1; }))
    return false;
  const auto cps = codePoints(text);
  return std::any_of(cps.begin(), cps.end(), isCjk);
}

}  // namespace

cv::Mat textWithoutVerifiedRules(const folica_image* image, const ImageLayout& layout) {
  const cv::Mat source(image->height, image->width, CV_8UC(layout.bytesPerPixel), image->data,
                       static_cast<size_t>(layout.stride));
  cv::Mat grey;
  switch (layout.format) {
    case FOLICA_PIXEL_GRAY8: grey = source.clone(); break;
    case FOLICA_PIXEL_RGB: cv::cvtColor(source, grey, cv::COLOR_RGB2GRAY); break;
    case FOLICA_PIXEL_BGRA: cv::cvtColor(source, grey, cv::COLOR_BGRA2GRAY); break;
    default: cv::cvtColor(source, grey, cv::COLOR_BGR2GRAY); break;
  }
  cv::Mat ink;
  cv::threshold(grey, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  const int width = grey.cols, height = grey.rows;
  const int widthLimit = std::max(5, std::min(width, height) / 200);
  const cv::Mat horizontal = verifiedRules(ink, cv::Size(std::max(160, width / 4), 1), true, widthLimit);
  // Rules that cross need both directions: a page without a horizontal
  // rule, as most text pages are, needs no search for vertical ones.
  if (cv::countNonZero(horizontal) == 0) return cv::Mat();
  const cv::Mat vertical = verifiedRules(ink, cv::Size(1, std::max(100, height / 8)), false, widthLimit);
  cv::Mat crossings;
  cv::bitwise_and(horizontal, vertical, crossings);
  cv::Mat labels;
  if (cv::connectedComponents(crossings, labels, 8, CV_32S) < 5) return cv::Mat();
  cv::Mat rules;
  cv::bitwise_or(horizontal, vertical, rules);
  // A rule takes the tone of the ground around it, the lightest within a
  // rule's width of its edges (past both rules where two cross): paper
  // where it was printed on paper, while a long thin run of shadow or dark
  // desk, which the page's threshold turns into ink too, stays as dark as
  // the ground around it instead of becoming a white streak through it.
  cv::Mat tone;
  const int reach = 2 * widthLimit + 5;
  cv::dilate(grey, tone, cv::getStructuringElement(cv::MORPH_RECT, {reach, reach}));
  tone.copyTo(grey, rules);
  return grey;
}

}  // namespace ocr

int TesseractEngine::analyze(const folica_image* image, const std::string& language, bool tableMode,
                             ocr::Page& page) {
  using ocr::Clock;
  page = ocr::Page();
  ImageLayout layout;
  if (!imageLayout(image, layout)) return -1;
  page.width = image->width;
  page.height = image->height;
  page.language = language;

  auto started = Clock::now();
  const bool loaded = ensureLanguage(language);
  page.timings_ms["model_load"] = ocr::millisecondsSince(started);
  if (!loaded) return FOLICA_OCR_ERR_LANGUAGE;
  page.language = currentLanguage_;

  const auto mode = tableMode ? tesseract::PSM_SPARSE_TEXT : tesseract::PSM_AUTO;
  started = Clock::now();
  api_->SetPageSegMode(mode);
  ocr::RecognitionScope scope(*api_);
  cv::Mat cleaned;
  if (!tableMode) cleaned = ocr::textWithoutVerifiedRules(image, layout);
  if (!cleaned.empty()) {
    api_->SetImage(cleaned.data, cleaned.cols, cleaned.rows, 1, static_cast<int>(cleaned.step[0]));
  } else if (!setImage(*api_, image)) {
    return -1;
  }
  page.timings_ms["image_conversion"] = ocr::millisecondsSince(started);

  started = Clock::now();
  const TesseractThreadScope oneThread;
  const int recognized = api_->Recognize(nullptr);
  page.timings_ms["ocr"] = ocr::millisecondsSince(started);
  if (recognized != 0) return FOLICA_OCR_ERR_ANALYSIS;

  started = Clock::now();
  std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
  if (!it) return FOLICA_OCR_ERR_ANALYSIS;
  if (it->Empty(tesseract::RIL_BLOCK)) {
    page.status = "empty";
    page.timings_ms["result_extract"] = ocr::millisecondsSince(started);
    return 0;
  }
  std::unique_ptr<char[]> text(api_->GetUTF8Text());
  if (!text) return FOLICA_OCR_ERR_ANALYSIS;
  page.text = text.get();

  std::vector<std::string> models;
  for (size_t from = 0; from <= currentLanguage_.size();) {
    const size_t plus = std::min(currentLanguage_.find('+', from), currentLanguage_.size());
    models.push_back(currentLanguage_.substr(from, plus - from));
    from = plus + 1;
  }
  const bool withCjkModel = std::any_of(models.begin(), models.end(), ocr::cjkModel);
  const bool mixesScripts = withCjkModel && models.size() > 1;
  std::string alphabetic;
  for (const auto& code : models)
    if (!ocr::cjkModel(code)) alphabetic += (alphabetic.empty() ? "" : "+") + code;

  std::vector<ocr::WordPlace> places;
  bool anyCjk = false;
  int block = -1, paragraph = -1, line = -1;
  int lineTop = 0, lineBottom = 0;
  do {
    // Blocks and paragraphs hold whole lines, so only a word that begins a
    // line can begin one of them (each question orders the line's words
    // again, a tenth of the extraction's time on a page of text).
    const bool newLine = line < 0 || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE);
    if (line < 0) {
      block = paragraph = line = 0;
    } else if (newLine) {
      ++line;
      if (it->IsAtBeginningOf(tesseract::RIL_PARA)) ++paragraph;
      if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) ++block;
    }
    if (mixesScripts && newLine) {
      int lineLeft = 0, lineRight = 0;
      it->BoundingBox(tesseract::RIL_TEXTLINE, &lineLeft, &lineTop, &lineRight, &lineBottom);
    }
    std::unique_ptr<char[]> wordText(it->GetUTF8Text(tesseract::RIL_WORD));
    int left = 0, top = 0, right = 0, bottom = 0;
    if (wordText && wordText[0] != '\0' && it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom)) {
      ocr::Word word;
      word.text = wordText.get();
      word.confidence = it->Confidence(tesseract::RIL_WORD);
      word.block_id = block;
      word.paragraph_id = paragraph;
      word.line_id = line;
      word.box = {ocr::Point{double(left), double(top)}, ocr::Point{double(right), double(top)},
                  ocr::Point{double(right), double(bottom)}, ocr::Point{double(left), double(bottom)}};
      if (mixesScripts) {
        ocr::WordPlace place;
        place.lineTop = lineTop;
        place.lineBottom = lineBottom;
        if (ocr::holdsCjk(word.text)) {
          anyCjk = true;
          tesseract::LTRResultIterator glyph(*it);
          do {
            std::unique_ptr<char[]> glyphText(glyph.GetUTF8Text(tesseract::RIL_SYMBOL));
            int gl = 0, gt = 0, gr = 0, gb = 0;
            if (glyphText && glyph.BoundingBox(tesseract::RIL_SYMBOL, &gl, &gt, &gr, &gb))
              place.glyphs.push_back({glyphText.get(), gl, gr});
          } while (!glyph.IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) &&
                   glyph.Next(tesseract::RIL_SYMBOL));
        }
        places.push_back(std::move(place));
      }
      page.words.push_back(std::move(word));
    }
  } while (it->Next(tesseract::RIL_WORD));
  if (mixesScripts && anyCjk) {
    ocr::noteSeparators(page.text, page.words, places);
    bool changed = false;
    // Marks on an alphabetic page read as CJK characters: read again by the
    // alphabetic models over the ink tesseract recognised.
    if (Pix* ink = alphabetic.empty() ? nullptr : api_->GetThresholdedImage()) {
      if (static_cast<int>(pixGetWidth(ink)) == image->width && static_cast<int>(pixGetHeight(ink)) == image->height) {
        bool imageSet = false, unreadable = false;
        changed = ocr::mendStrayCjkMarks(page.words, places, ink, [&](int l, int t, int w, int h) {
          std::vector<ocr::Word> words;
          tesseract::TessBaseAPI* reader = unreadable ? nullptr : alphabeticEngine(alphabetic);
          unreadable = !reader;
          if (!reader) return words;
          if (!imageSet) {
            reader->SetImage(ink);
            reader->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
            imageSet = true;
          }
          reader->SetRectangle(l, t, w, h);
          if (reader->Recognize(nullptr) != 0) return words;
          std::unique_ptr<tesseract::ResultIterator> read(reader->GetIterator());
          if (!read || read->Empty(tesseract::RIL_WORD)) return words;
          do {
            std::unique_ptr<char[]> text(read->GetUTF8Text(tesseract::RIL_WORD));
            int rl = 0, rt = 0, rr = 0, rb = 0;
            if (!text || text[0] == '\0' || !read->BoundingBox(tesseract::RIL_WORD, &rl, &rt, &rr, &rb)) continue;
            ocr::Word word;
            word.text = text.get();
            word.confidence = read->Confidence(tesseract::RIL_WORD);
            word.box = {ocr::Point{double(rl), double(rt)}, ocr::Point{double(rr), double(rt)},
                        ocr::Point{double(rr), double(rb)}, ocr::Point{double(rl), double(rb)}};
            words.push_back(std::move(word));
          } while (read->Next(tesseract::RIL_WORD));
          return words;
        });
        if (imageSet) alphabeticApi_->Clear();
      }
      pixDestroy(&ink);
    }
    changed = ocr::dropStrayCjkRuns(page.words, places) || changed;
    if (changed) page.text = ocr::joinWords(page.words, places);
  }
  page.timings_ms["result_extract"] = ocr::millisecondsSince(started);
  page.status = ocr::onlyWhitespace(page.text) ? "empty" : "ok";
  folica_log_emit(FOLICA_LOG_INFO, "ocr", "[tesseract_analyze] %dx%d lang=%s psm=%d words=%zu textLen=%zu",
                  image->width, image->height, currentLanguage_.c_str(), static_cast<int>(mode), page.words.size(),
                  page.text.size());
  return 0;
}

}  // namespace folica
