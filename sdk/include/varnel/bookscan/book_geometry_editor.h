#pragma once

// The page-geometry editor behind the book module's geometry dialog. The
// caller owns a state record and sends it one command at a time; the library
// keeps nothing between calls.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "folica/folica_export.h"

namespace varnel::bookscan {

// Page 0 is the only page or the left page of a spread. Quadrilaterals run
// top-left, top-right, bottom-right, bottom-left; edges top, right, bottom,
// left, consecutive edges sharing their end points.
struct BookEditorGeometry {
  int32_t pageCount = 1;
  bool valid = false;
  bool needsReview = true;
  bool partial = false;
  bool boundaryRisk = false;
  bool experimental = false;
  bool partitionCandidate = false;
  cv::Size imageSize;
  std::array<std::vector<cv::Point2d>, 2> corners;
  std::array<std::vector<cv::Point2d>, 2> outlines;
  std::vector<cv::Point2d> spine;
  std::array<std::vector<std::vector<cv::Point2d>>, 2> edges;
  std::array<std::vector<cv::Point2d>, 2> analysisInnerEdges;
  std::array<int32_t, 2> analysisInnerEdgeIndices{-1, -1};
  std::array<cv::Size, 2> outputSizes{cv::Size(-1, -1), cv::Size(-1, -1)};
  cv::Point2d spineTop;
  cv::Point2d spineBottom;
  std::array<double, 4> pageBox{};
  std::string method;
  std::string message;  // on output one of the "editor-..." status codes
  std::string reason;
};

// kind 0 initialise from `geometry` (default when null) and `imageSize`;
// 2 move `handle` to `point`; 3 constrained move; 4 straighten an arc
// handle's edge; any other kind only reproduces the result.
struct BookGeometryEditorCommand {
  int32_t kind = 0;
  const BookEditorGeometry* geometry = nullptr;
  cv::Size imageSize;
  int32_t handle = -1;
  cv::Point2d point;
};

struct BookGeometryEditorResult {
  BookEditorGeometry geometry;
  std::vector<cv::Point2d> handles;
  std::array<std::vector<cv::Point2d>, 2> pageOutlines;
};

// Handles: one page 0-3 corners, 4 top arc, 5 bottom arc, 6 left arc, 7 right
// arc; a spread with n spine points 0-3 corners, 4..3+n spine points, then
// the top and bottom arcs of page 0 and of page 1, the outer left and right
// arcs. The caller draws `outer`, `spine` and `gutterCenter` and otherwise
// passes the state back unchanged.
struct BookGeometryEditorState {
  std::vector<cv::Point2d> outer;
  std::vector<cv::Point2d> spine;
  std::array<cv::Point2d, 4> pageArcs{};
  cv::Point2d leftArc;
  cv::Point2d rightArc;
  bool edited = false;
  std::array<std::vector<std::vector<cv::Point2d>>, 2> boundaries;
  std::array<std::vector<cv::Point2d>, 2> analysisInnerEdges;
  std::array<int32_t, 2> analysisInnerEdgeIndices{-1, -1};
  std::array<std::vector<double>, 2> analysisGutterParameters;
  std::array<cv::Size, 2> outputSizes{cv::Size(-1, -1), cv::Size(-1, -1)};
  std::array<bool, 2> pageEdited{};
  std::vector<double> gutterParameters;
  std::vector<cv::Point2d> gutterCenter;
  std::array<std::vector<double>, 2> innerEdgeGutterParameters;
  std::array<std::array<std::vector<double>, 4>, 2> edgeParameters;
  cv::Size imageSize;
  bool doublePage = false;
  bool partial = false;
  bool stoppedShort = false;
  bool hasDetectedGeometry = false;
  BookEditorGeometry detected;
};

}  // namespace varnel::bookscan

extern "C" {
// Applies one command to `state` and fills `result`; any null pointer makes
// it return without touching anything. Nothing is thrown.
FOLICA_API void zv_bookscan_edit_geometry(varnel::bookscan::BookGeometryEditorState* state,
                                          const varnel::bookscan::BookGeometryEditorCommand* command,
                                          varnel::bookscan::BookGeometryEditorResult* result);
}
