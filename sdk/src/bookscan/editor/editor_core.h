#pragma once

// Stage folder editor/: the page-geometry editor behind the exported editor.
// In: the caller's editor state and one command (initialise, move a handle,
// constrained move, straighten an arc). Out: the edited state and its output
// geometry, checked against the pipeline's gate before it samples a photo.

// Editing engine of the page-geometry editor: initialisation, handles,
// moves, the evaluation into output geometry and the processing-contract
// check. Works directly on the caller's state record. Internal to the
// library.

#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/editor/editor_curves.h"
#include "varnel/bookscan/book_geometry_editor.h"

namespace varnel::bookscan {

using EdgeList = std::vector<Polyline>;

bool convexQuad(const Polyline& q);
bool insideImage(const Polyline& points, cv::Size size);
bool simpleOutline(const Polyline& points);
Polyline outlineFromEdges(const EdgeList& edges);
Polyline enclosingQuad(const Polyline& outline, const Polyline& quad, cv::Size size);
cv::Size outputSize(const Polyline& q);
void absorbGeometryRoundoff(BookEditorGeometry& g);
// Runs the book pipeline's geometry gate on a valid editor geometry.
void validateProcessingContract(BookEditorGeometry& g);

class EditorCore {
 public:
  explicit EditorCore(BookGeometryEditorState& state) : s_(state) {}

  void initialize(const BookEditorGeometry& g, cv::Size size);
  std::vector<cv::Point2d> handles() const;
  void moveHandle(int handle, const cv::Point2d& target, bool straight);
  BookEditorGeometry value() const;

  Polyline cornerQuad(int page) const;
  EdgeList boundaries(int page) const;
  EdgeList generatedBoundaries(int page) const;
  Polyline smoothSpine() const;
  void shiftEnds(int page, int edge, const cv::Point2d& start, const cv::Point2d& end);
  void initializeArcs();
  void initializeGutter();

 private:
  int spineCount() const { return s_.doublePage ? static_cast<int>(s_.spine.size()) : 0; }
  void ensureBoundaries(int page);
  void moveCorner(int corner, const cv::Point2d& target);
  void moveSpine(int index, const cv::Point2d& target);
  void moveArc(int arc, const cv::Point2d& target, bool straight);

  BookGeometryEditorState& s_;
};

}  // namespace varnel::bookscan
