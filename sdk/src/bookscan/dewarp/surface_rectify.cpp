// The flat page from the physical geometry alone: the page's four edges
// define the grid, and the page is refused when that would hide ink or leave
// too much of the output without source support.

#include <chrono>
#include <cmath>
#include <future>
#include <stdexcept>

#include "bookscan/surface/page_surface.h"
#include "bookscan/control/processing.h"
#include "bookscan/text/text_flatness.h"
#include "bookscan/dewarp/uvdoc_dewarper.h"
#include "imaging/banded_filter.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace varnel::bookscan {

DewarpResult rectifyPageSurface(const cv::Mat& image, const PageGeometry& geometry, int64_t pixelBudget,
                                int32_t outputLimit) {
  DewarpResult result;
  const auto start = std::chrono::steady_clock::now();
  const auto fail = [&result](const std::string& text) {
    result.message = text;
    result.image.release();
    result.coverage.release();
    return result;
  };
  try {
    const BookPageSurface surface = buildPageSurface(image, geometry);
    const BoundaryGridResult constrained = constrainPageGrid(cv::Mat(), cv::Matx33d::eye(), image.size(), surface);
    result.grid = constrained.grid;
    result.geometryValidated = true;
    result.gridMetrics = {constrained.areaRatio, 0.0};
    result.geometryNote = constrained.note;
    const double ink = excludedSourceInkFraction(image, geometry, surface);
    result.excludedInkFraction = ink;
    if (ink > 0.002) {
      result.contentRisk = true;
      return fail("Physical edge fit excludes credible source ink; original retained for review");
    }
    result.boundaryMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double W = geometry.outputSize.width, H = geometry.outputSize.height;
    if (pixelBudget < 4 || W < 2 || H < 2) return fail("Invalid surface output dimensions");
    double scale = std::min(1.0, std::sqrt(static_cast<double>(pixelBudget) / (W * H)));
    if (outputLimit > 0) scale = std::min(scale, outputLimit / std::max(W, H));
    const double w = std::max(2.0, std::floor(W * scale)), h = std::max(2.0, std::floor(H * scale));
    if (w > 32766 || h > 32766) return fail("Surface output exceeds resource bounds");
    samplePageGrid(image, surface, result.grid, cv::Matx33d::eye(), image.size(),
                   cv::Size(static_cast<int>(w), static_cast<int>(h)), result);
    if (result.invalidFraction > 0.01) {
      result.contentRisk = true;
      return fail("Physical surface has insufficient source sampling support; original retained");
    }
    result.ok = true;
    result.message = "Boundary-constrained geometry-only output; UVDoc unavailable";
    return result;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

namespace {

// A flattened page is kept over the plain crop only where its rows are at
// most this much (character heights) less straight: within what two renders
// of the same flat page differ by.
constexpr double kFloorTolerance = 0.05;
// Below this many rows on either page the rows may not be the page's lines
// at all: print set in columns (vertical CJK) leaves only a few rows of
// characters that happen to stand side by side across the columns, and
// their bow swings by more than a character height when the page's grey
// shifts by one level. Such a page is judged by its columns.
constexpr int kRowsToTrust = 12;
// A page of one or two rows (a title page, the last lines of a chapter, a
// page mostly picture) still has a floor: its worse row is compared, and
// only a difference well beyond what one row's ink reads differently by
// between two renders gives the plain crop.
constexpr double kFewRowsTolerance = 0.25;

// Columns judge a page only where there are this many on both pages: the
// 90th percentile of three or four lines is their worst one, and on a page
// of drawings with a few captions the pillars of a drawing stand in for them.
constexpr int kColumnsToJudge = 5;

// The page's print runs in columns where its columns, read as rows of the
// page turned a quarter, are long lines on both pages and outnumber the rows.
bool printInColumns(const TextFlatness& rowsAfter, const TextFlatness& rowsPlain, const TextFlatness& columnsAfter,
                    const TextFlatness& columnsPlain) {
  return columnsAfter.lines >= kColumnsToJudge && columnsPlain.lines >= kColumnsToJudge &&
         columnsAfter.lines > rowsAfter.lines && columnsPlain.lines > rowsPlain.lines;
}

// On print in columns the rows the page is also read by are chains of
// characters across neighbouring columns, and they join or part where one
// grey level moves: converting the colour page to grey as the colour
// conversion does, and as a reader of the saved file does (libpng's
// conversion behind an image reader's greyscale load), reads such a page a
// third of a character height apart. So the rows are read in the saved
// file's grey, as it will be read; a page already grey needs nothing.
cv::Mat greyAsSaved(const cv::Mat& image) {
  if (image.channels() == 1) return image;
  std::vector<uchar> png;
  if (!cv::imencode(".png", image, png, {cv::IMWRITE_PNG_COMPRESSION, 0})) return image;
  const cv::Mat grey = cv::imdecode(png, cv::IMREAD_GRAYSCALE);
  return grey.empty() ? image : grey;
}

// The flattened page's rows, as the saved file is read, stand this much
// (character heights) above the plain crop's: beyond what a page of columns
// may give up in its rows for straighter columns.
constexpr double kRowsAboveCrop = 0.1;

cv::Mat turned(const cv::Mat& image) {
  cv::Mat out;
  cv::transpose(image, out);
  return out;
}

// The homography from the output page of `size` to the photograph, through
// the page's four corners (top-left first, clockwise).
cv::Matx33d pageToPhoto(const PageGeometry& geometry, cv::Size size) {
  const cv::Point2f from[4] = {{0.f, 0.f},
                               {static_cast<float>(size.width - 1), 0.f},
                               {static_cast<float>(size.width - 1), static_cast<float>(size.height - 1)},
                               {0.f, static_cast<float>(size.height - 1)}};
  const cv::Point2f to[4] = {geometry.corners[0], geometry.corners[1], geometry.corners[2], geometry.corners[3]};
  return cv::Matx33d(cv::getPerspectiveTransform(from, to));
}

cv::Mat perspectiveCrop(const cv::Mat& image, const PageGeometry& geometry, cv::Size size, int interpolation) {
  cv::Mat out;
  cv::warpPerspective(image, out, cv::Mat(pageToPhoto(geometry, size)), size, interpolation | cv::WARP_INVERSE_MAP,
                      cv::BORDER_REPLICATE);
  return out;
}

// The page as a plain perspective crop of its corners, at the size of the
// flattened page `like`, with a grid of the same layout in photograph
// coordinates for the stages that read it.
DewarpResult perspectivePage(const cv::Mat& image, const PageGeometry& geometry, cv::Size size, cv::Size nodes) {
  DewarpResult page;
  const cv::Matx33d h = pageToPhoto(geometry, size);
  cv::warpPerspective(image, page.image, cv::Mat(h), size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                      cv::BORDER_REPLICATE);
  const cv::Mat inside(image.size(), CV_32F, cv::Scalar(1.0));
  cv::warpPerspective(inside, page.coverage, cv::Mat(h), size, cv::INTER_NEAREST | cv::WARP_INVERSE_MAP,
                      cv::BORDER_CONSTANT, cv::Scalar(0.0));
  page.grid.create(nodes, CV_32FC2);
  for (int r = 0; r < nodes.height; ++r)
    for (int c = 0; c < nodes.width; ++c) {
      const double x = (size.width - 1) * static_cast<double>(c) / std::max(1, nodes.width - 1);
      const double y = (size.height - 1) * static_cast<double>(r) / std::max(1, nodes.height - 1);
      const cv::Vec3d p = h * cv::Vec3d(x, y, 1.0);
      page.grid.at<cv::Vec2f>(r, c) = {static_cast<float>(2.0 * p[0] / p[2] / (image.cols - 1) - 1.0),
                                       static_cast<float>(2.0 * p[1] / p[2] / (image.rows - 1) - 1.0)};
    }
  page.invalidFraction = 1.0 - cv::mean(page.coverage)[0];
  page.ok = true;
  return page;
}

DewarpResult perspectivePage(const cv::Mat& image, const PageGeometry& geometry, const DewarpResult& like) {
  return perspectivePage(image, geometry, like.image.size(), like.grid.empty() ? cv::Size(31, 45) : like.grid.size());
}

}  // namespace

DewarpResult plainPerspectivePage(const cv::Mat& image, const PageGeometry& geometry, const UvDocConfig& config) {
  const cv::Size size =
      uvdoc::limitedSize(uvdoc::budgetSize(geometry.outputSize, config.pixelBudget), config.outputSizeLimit);
  return perspectivePage(image, geometry, size, cv::Size(31, 45));
}

DewarpResult flattenPageSurface(const cv::Mat& image, const PageGeometry& geometry, const UvDocConfig& config) {
  UvDocConfig own = config;
  own.modelPath.clear();
  UvDocDewarper dewarper(own);
  // The plain crop depends on the corners and the saved size alone, which
  // are known before the flattening: it is cut and measured on a core the
  // flattening leaves idle for much of its time (the sheet fit, the text
  // stages' own reading). A flattened page of another size (none so far)
  // has its crop made again at that size below.
  struct PlainFloor {
    cv::Size size;
    cv::Mat image;
    TextFlatness rows;
  };
  PlainFloor ahead;
  std::future<void> aheadTask;
  try {
    ahead.size = uvdoc::limitedSize(uvdoc::budgetSize(geometry.outputSize, config.pixelBudget), config.outputSizeLimit);
    aheadTask = processingAsync([&image, &geometry, &ahead] {
      ahead.image = perspectiveCrop(image, geometry, ahead.size, cv::INTER_AREA);
      ahead.rows = measureRowFlatness(ahead.image);
      // The crop itself is read again only where its rows are too few to
      // trust (its columns are then measured); held to the end it would
      // add a whole page to the capture's peak beside the flattening.
      if (ahead.rows.lines >= kRowsToTrust) ahead.image.release();
    });
  } catch (const ProcessingStopped&) {
    throw;
  } catch (const std::exception&) {
    // No size to cut at: the flattening below says why.
    ahead = {};
  }
  DewarpResult flat;
  try {
    flat = dewarper.flattenWithoutModel(image, geometry);
  } catch (...) {
    if (aheadTask.valid()) aheadTask.wait();
    throw;
  }
  bool aheadReady = false;
  if (aheadTask.valid()) {
    try {
      aheadTask.get();
      aheadReady = true;
    } catch (const ProcessingStopped&) {
      throw;
    } catch (const std::exception&) {
      // Made again below, where its failure is the capture's.
    }
  }
  if (flat.ok && !flat.image.empty()) {
    // The plain crop of the same corners is the floor: a surface read
    // wrongly bends straight print, and a page whose rows, counted whole
    // from margin to gutter, run less straight than the plain crop's is
    // worse than no flattening at all; the plain crop is then given instead
    // and the user is asked to check the page. Both are measured at the size
    // the page is saved at, where the measure reads them as the page is kept.
    processingCheckpoint();
    const auto measured = std::chrono::steady_clock::now();
    const TextFlatness rowsAfter = measureRowFlatness(flat.image);
    const bool reuse = aheadReady && ahead.size == flat.image.size();
    cv::Mat plainImage = reuse ? ahead.image : perspectiveCrop(image, geometry, flat.image.size(), cv::INTER_AREA);
    const TextFlatness rowsPlain = reuse ? ahead.rows : measureRowFlatness(plainImage);
    bool columns = false;
    TextFlatness after = rowsAfter, plain = rowsPlain;
    if (rowsAfter.lines < kRowsToTrust || rowsPlain.lines < kRowsToTrust) {
      if (plainImage.empty()) plainImage = perspectiveCrop(image, geometry, flat.image.size(), cv::INTER_AREA);
      const TextFlatness columnsAfter = measureRowFlatness(turned(flat.image));
      const TextFlatness columnsPlain = measureRowFlatness(turned(plainImage));
      columns = printInColumns(rowsAfter, rowsPlain, columnsAfter, columnsPlain);
      if (columns) {
        after = columnsAfter;
        plain = columnsPlain;
      }
    }
    const bool few = !after.measured() || !plain.measured();
    bool bent = plain.measured() && after.measured() ? after.p90 > plain.p90 + kFloorTolerance
                : few && after.lines > 0 && plain.lines > 0 ? after.p90 > plain.p90 + kFewRowsTolerance
                                                             : plain.lines >= 8;
    // Straighter columns do not buy rows that read well below the plain
    // crop's: whoever measures the page by its rows, as they are read from
    // the saved file, would find the flattened page worse than no
    // flattening at all.
    TextFlatness savedRowsAfter, savedRowsPlain;
    bool byRows = false;
    if (columns && !bent) {
      savedRowsAfter = measureRowFlatness(greyAsSaved(flat.image));
      savedRowsPlain = measureRowFlatness(greyAsSaved(plainImage));
      const bool rowsFew = !savedRowsAfter.measured() || !savedRowsPlain.measured();
      if (savedRowsAfter.lines > 0 && savedRowsPlain.lines > 0 &&
          savedRowsAfter.p90 > savedRowsPlain.p90 + (rowsFew ? kFewRowsTolerance : kRowsAboveCrop)) {
        bent = byRows = true;
      }
    }
    const auto score = [](const TextFlatness& f) {
      return f.measured() ? cv::format("%.2f", f.p90)
             : f.lines > 0 ? cv::format("%.2f (%d row%s)", f.p90, f.lines, f.lines == 1 ? "" : "s")
                           : std::string("-");
    };
    const std::string savedRows =
        columns && (savedRowsAfter.lines > 0 || savedRowsPlain.lines > 0)
            ? "; rows as saved " + score(savedRowsAfter) + ", " + score(savedRowsPlain) +
                  (byRows ? ", the flattened page's well below the plain crop's" : "")
            : std::string();
    // What the floor adds to the capture once the page is flattened; the
    // plain crop cut ahead beside the flattening is not in it.
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - measured).count();
    const std::string candidates =
        cv::format("page candidates by the whole-%s bow at the saved size (%.0f ms): flattened ",
                   columns ? "column" : "row", ms) +
        score(after) + ", plain crop " + score(plain) +
        (columns ? " (print in columns; rows " + score(rowsAfter) + ", " + score(rowsPlain) + savedRows + ")"
                 : std::string()) +
        "; kept=" + (bent ? "plain crop" : "flattened");
    if (bent) {
      DewarpResult crop = perspectivePage(image, geometry, flat);
      crop.boundaryMs = flat.boundaryMs;
      crop.refinementMs = flat.refinementMs;
      crop.samplingMs = flat.samplingMs;
      crop.geometryNote = flat.geometryNote + "; " + candidates + "; " + kPlainPerspectivePage;
      const TextFlatness& judgedAfter = byRows ? savedRowsAfter : after;
      const TextFlatness& judgedPlain = byRows ? savedRowsPlain : plain;
      crop.message = std::string(kPlainPerspectivePage) + cv::format(" (text-line bow %.2f flattened, %.2f plain)",
                                                                     judgedAfter.p90, judgedPlain.p90);
      return crop;
    }
    flat.geometryNote += "; " + candidates;
    return flat;
  }
  if (flat.contentRisk) return flat;
  processingCheckpoint();
  DewarpResult plain = rectifyPageSurface(image, geometry, config.pixelBudget, config.outputSizeLimit);
  plain.geometryNote += "; classical text flattening failed: " + flat.message;
  return plain;
}

}  // namespace varnel::bookscan
