#pragma once

// The page as one smooth sheet, fitted to all of its printed text.
//
// A page of an open book bends about the spine only: it is a developable
// sheet whose height above its chord plane varies across the page and, as
// nearly as the paper allows, not down it. Here that height is a cubic in
// x, zero at both side edges, with its two end slopes free, plus a bend
// confined to the last quarter at either side edge (the page lying flat but
// for its curl into the spine), all scaled by a factor that changes linearly
// down the page (the gutter curled deeper at its top than at its bottom);
// where the rows ask for it, a curl over the last fifth at either side edge
// whose depth changes down the page apart from that scale (a page sunk into
// the spine far deeper at the top of its gutter than at the bottom). The sheet is seen through a pinhole camera
// centred on the photograph whose focal length is not known (it starts at a
// phone lens's, a share of the photograph's longer side). Every printed row,
// however short (a few glyphs, a heading, one column of two, a caption),
// lies on a line y = const of the sheet; the camera's rotation, translation
// and focal length, the two slopes and each row's y are fitted together by
// Levenberg-Marquardt so that the rows' centre points project where they
// were seen, with the page corners holding the sheet's extent. The fit
// starts from the flat page with a phone's lens; where short descents from
// other lenses and curls lead to a sheet that fits the rows clearly better,
// that sheet and its lens are kept. The flat page is then read along a regular grid of the sheet,
// spaced evenly in arc length across, so print near the spine is not
// squeezed.

#include <array>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace varnel::bookscan {

struct PageSheet {
  bool fitted = false;
  std::string note;  // what was fitted, or why not
  int spans = 0;     // text spans kept in the fit
  int points = 0;    // their sampled centre points
  // Root mean square reprojection error of the span points across their
  // rows, photograph pixels: of the flat plane through the corners, and of
  // the fitted sheet.
  double planeRms = 0.0, sheetRms = 0.0;
  // The sheet: x in 0..1 across the page, y in 0..height down it, height
  // z(x, y) = (1 + taper * (y / height - 0.5)) * (alpha * (x - 2x^2 + x^3) +
  // beta * (x^3 - x^2) + rightBend * e((x - 0.75) / 0.25) + leftBend * e((0.25 - x) / 0.25)),
  // e(t) = t^3 for t > 0, else 0.
  double alpha = 0.0, beta = 0.0, height = 1.0;
  double rightBend = 0.0, leftBend = 0.0, taper = 0.0;
  // Plus, where fitted, a curl over the last fifth at either side edge whose
  // depth may change down the page: rightCurl * c((x - 0.8) / 0.2) +
  // leftCurl * c((0.2 - x) / 0.2), c(t) = t^2 for t > 0, else 0, each depth
  // given at the top edge, the middle and the bottom edge and read between
  // them along the parabola through the three.
  std::array<double, 3> rightCurl{}, leftCurl{};
  // Camera: the sheet frame to the camera, the fitted focal length and the
  // centre in px.
  cv::Vec3d rvec, tvec;
  double focal = 0.0;
  cv::Point2d centre;

  // At the height `y` down the page (negative: its middle).
  double z(double x, double y = -1.0) const;
  double slope(double x, double y = -1.0) const;
  // The largest height of the sheet above (or below) its chord, as a share
  // of the page width: how deeply the page is curled.
  double depth() const;
  bool curled() const;
  // The photograph position of the sheet point (x, y, z(x)).
  cv::Point2d project(double x, double y) const;
};

// The page's sheet five ways: the cubic alone (the bends and the taper held
// at zero), from there with the bends at the side edges and the taper free,
// that again with the corners held loosely, the loosely held one with its
// corners held firmly again, and the better of the bent and the loosely held
// ones with the curls at the side edges free. Any may be missing (not
// fitted, its note saying why): the larger models only ever add a sheet, and
// which gives the straighter page is for the page's rows to tell.
struct PageSheetFits {
  PageSheet cubic, bent;
  // The bent sheet with the page corners held loosely: the rows, not corners
  // that may be the frame's or a page stack's, set its pose. Given only
  // where it fits the rows clearly better than the other two.
  PageSheet loose;
  // The bent sheet fitted again from the loosely held one's pose, its
  // corners held firmly: the rows find the page's taper where the corners
  // held from the start keep the fit in a shallow valley. Given only where
  // it fits the rows better than the bent sheet by a tenth.
  PageSheet reheld;
  // The one of the bent and the loosely held sheets the rows fit better,
  // with a curl over the last fifth at either side edge whose depth may
  // change down the page. Given only where it fits the rows better than its
  // start by a tenth.
  PageSheet curled;
};

// `bgr`: the photograph; `corners`: the page's corners in it (top-left
// first, clockwise); `pageSize`: the flat page's size, whose aspect the
// sheet keeps. Never throws for a page without enough text: the result is
// then not fitted and its note says why. `workers`: the cores the fit may
// share its work among; the sheets are the same whatever their number.
PageSheetFits fitPageSheets(const cv::Mat& bgr, const std::array<cv::Point2f, 4>& corners, cv::Size pageSize,
                            int workers = 2);
// The one of the firmly held sheets (the cubic, the bent, the bent held
// again) that fits the rows best.
PageSheet fitPageSheet(const cv::Mat& bgr, const std::array<cv::Point2f, 4>& corners, cv::Size pageSize);

// The photograph positions (CV_32FC2, `nodes` in size) of a regular grid of
// the sheet: columns evenly spaced in arc length from the left side edge to
// the right, rows evenly spaced from the top edge to the bottom.
cv::Mat pageSheetGrid(const PageSheet& sheet, cv::Size nodes);
// The same over the part `window` of the sheet (x and y as in `z`).
cv::Mat pageSheetGrid(const PageSheet& sheet, cv::Size nodes, const cv::Rect2d& window);
// The largest part of the sheet, its sides moved in from the sheet's own,
// whose sides all lie inside `outline` (photograph px) and the photograph:
// a sheet held loosely by corners that were not the paper's can reach past
// the page found or the photograph's frame. The whole sheet where less than
// three fifths of it would be left.
cv::Rect2d pageSheetWindow(const PageSheet& sheet, const std::vector<cv::Point2f>& outline, cv::Size photo);
// How many glyph-like marks of the photograph `bgr` lie on the sheet above
// `window` and below it, within `support` (photograph size, 255 on the page;
// empty: everywhere): print a page read from that part would leave out.
// With `leastContrast`, only marks whose darkest pixel lies that many grey
// levels below the paper round them count.
int pageSheetMarksLeftOut(const cv::Mat& bgr, const cv::Mat& support, const PageSheet& sheet,
                          const cv::Rect2d& window, double leastContrast = 0.0);
// The same beside `window`, out to a tenth of the sheet's width beyond its
// sides (past the sheet's own side edges, where the rows' ends lie beyond
// them): the rows' ends or starts that part would cut off.
int pageSheetMarksBeside(const cv::Mat& bgr, const cv::Mat& support, const PageSheet& sheet,
                         const cv::Rect2d& window, double leastContrast = 0.0);
// Of those, the ones its sides cut through: marks running on from the
// side's own line, the ends of the glyphs the part keeps.
int pageSheetGlyphsCut(const cv::Mat& bgr, const cv::Mat& support, const PageSheet& sheet, const cv::Rect2d& window,
                       double leastContrast = 0.0);
// Of those, the ones whose row runs on inside `window`: the first or last
// glyphs of rows, where a column of marks beside the page's margin (a
// spiral binding's rings) runs into none.
int pageSheetRowGlyphsCut(const cv::Mat& bgr, const cv::Mat& support, const PageSheet& sheet,
                          const cv::Rect2d& window, double leastContrast = 0.0);
// The median contrast, in grey levels, of the glyph-like marks within
// `window` against the paper round them, as the two above weigh a mark: how
// dark the page's own print stands. 0 where fewer than thirty marks show.
double pageSheetPrintContrast(const cv::Mat& bgr, const cv::Mat& support, const PageSheet& sheet,
                              const cv::Rect2d& window);
// The share of that contrast below which a mark is no print: the grain of a
// marble desk stands at a fifth of a page's ink, the thin digits of a small
// page number at half of it.
inline constexpr double kFaintestPrintShare = 1.0 / 3.0;
// `window` with its top and bottom moved out, past the sheet's own where it
// must be, over the print lying just beyond them within `support` (a
// running head, a page number on paper that reaches past the chord between
// the page's corners), by up to `reach` of the sheet's height each. An end
// may run off the photograph over under two thirds of it, where the paper
// runs off it.
cv::Rect2d pageSheetWindowOverPrint(const cv::Mat& bgr, const cv::Mat& support, const PageSheet& sheet,
                                    const cv::Rect2d& window, double reach);
// `reaching`, as pageSheetWindowOverPrint moved `window` out over print,
// with each end it moved out moved on over the paper beyond that print, by
// up to `margin` of the sheet's height, for the margin above a running head
// or below a page number: the page's print ends short of its paper.
cv::Rect2d pageSheetMarginOverPaper(const cv::Mat& bgr, const cv::Mat& support, const PageSheet& sheet,
                                    const cv::Rect2d& window, const cv::Rect2d& reaching, double margin);
// The sheet's grid over `reaching` (a part holding `window`, from
// pageSheetWindowOverPrint), each column beyond the window's top and bottom
// drawn in, evenly, to where it leaves `support` (the page read, of the
// photograph's size): a corner of the paper the frame cuts off is squeezed
// into the photograph rather than read from beyond it.
cv::Mat pageSheetGridReaching(const PageSheet& sheet, cv::Size nodes, const cv::Rect2d& window,
                              const cv::Rect2d& reaching, const cv::Mat& support);

}  // namespace varnel::bookscan
