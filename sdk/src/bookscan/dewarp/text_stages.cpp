/*
 * Keeps the process's one table of text stages, filled with the real implementations on first use,
 * and lets a scope swap in another and put the old one back. The dewarper holds a reference to it
 * through a whole run, so a swap during a run would change stages midway.
 */
#include "bookscan/dewarp/text_stages.h"

#include "bookscan/glyph/glyph_geometry.h"

#include <utility>

namespace varnel::bookscan {

namespace {

TextStages& table() {
  static TextStages stages = defaultTextStages();
  return stages;
}

}  // namespace

// Sets every entry: the dewarper tests only levelTextRows and straightenWholeRows for being empty
// before it calls them.
TextStages defaultTextStages() {
  TextStages s;
  s.refineTextLines = [](const cv::Mat& p) { return refineTextLines(p); };
  s.compareTextGeometry = [](const cv::Mat& p, const cv::Mat& g, const cv::Mat& r, const cv::Mat& c) {
    return compareTextGeometry(p, g, r, c);
  };
  s.refineJointTextSurface = [](const cv::Mat& p) { return refineJointTextSurface(p); };
  s.refineRigidTextBands = [](const cv::Mat& p, RigidStrokeCarry* carry) { return refineRigidTextBands(p, carry); };
  s.refineNativeEnvelopeRows = [](const cv::Mat& p) { return refineNativeEnvelopeRows(p); };
  s.straightenWholeRows = [](const cv::Mat& p, const TextFlatness& rows, const std::vector<RowCentreLine>& centres) {
    return straightenWholeRows(p, rows, centres);
  };
  s.auditEstablishedTextRows = [](const cv::Mat& p, const cv::Mat& e, const cv::Mat& c) {
    return auditEstablishedTextRows(p, e, c);
  };
  s.refineGlyphGeometry = [](const cv::Mat& p, int side) { return refineGlyphGeometry(p, side); };
  s.levelTextRows = [](const cv::Mat& p) { return levelTextRows(p); };
  return s;
}

TextStages& textStages() { return table(); }

// The initializer must empty the table into saved_ before the body refills it.
ScopedTextStages::ScopedTextStages(TextStages stages) : saved_(std::move(table())) { table() = std::move(stages); }

// Nested scopes must end in reverse order, or the wrong table is left in place.
ScopedTextStages::~ScopedTextStages() { table() = std::move(saved_); }

}  // namespace varnel::bookscan
