#pragma once

// The text stages the dewarper runs on its page previews, reached through
// one table so that tests can script each of them.

#include <functional>
#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/bands/rigid_bands.h"
#include "bookscan/text/text_lines.h"
#include "varnel/bookscan/text_line_refinement.h"

namespace varnel::bookscan {

struct TextStages {
  std::function<TextLineRefinement(const cv::Mat& preview)> refineTextLines;
  std::function<TextGeometryComparison(const cv::Mat& preview, const cv::Mat& renderGrid, const cv::Mat& reference,
                                       const cv::Mat& candidate)>
      compareTextGeometry;
  std::function<TextLineRefinement(const cv::Mat& preview)> refineJointTextSurface;
  // carry: what the previous rigid pass of this page left (see
  // RigidStrokeCarry); null where no pass went before.
  std::function<TextLineRefinement(const cv::Mat& preview, RigidStrokeCarry* carry)> refineRigidTextBands;
  std::function<TextLineRefinement(const cv::Mat& preview)> refineNativeEnvelopeRows;
  // rows, centres: the preview's rows as measureRowFlatness read them.
  std::function<TextLineRefinement(const cv::Mat& preview, const TextFlatness& rows,
                                   const std::vector<RowCentreLine>& centres)>
      straightenWholeRows;
  std::function<EstablishedRowAudit(const cv::Mat& preview, const cv::Mat& established, const cv::Mat& candidate)>
      auditEstablishedTextRows;
  // side: +1 a left-hand page, -1 a right-hand page, 0 unknown.
  std::function<TextLineRefinement(const cv::Mat& preview, int side)> refineGlyphGeometry;
  std::function<TextLineRefinement(const cv::Mat& preview)> levelTextRows;
};

// The process-wide table; entries are not changed while a dewarp runs.
TextStages& textStages();
TextStages defaultTextStages();

class ScopedTextStages {
 public:
  explicit ScopedTextStages(TextStages stages);
  ~ScopedTextStages();
  ScopedTextStages(const ScopedTextStages&) = delete;
  ScopedTextStages& operator=(const ScopedTextStages&) = delete;

 private:
  TextStages saved_;
};

}  // namespace varnel::bookscan
