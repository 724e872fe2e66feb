// Entry of the page-geometry editor: one command on a working copy of the
// caller's state, evaluated, checked against the processing contract and
// written back.

#include <exception>

#include "bookscan/editor/editor_core.h"
#include "common/log.h"
#include "varnel/bookscan/book_geometry_editor.h"

namespace varnel::bookscan {
namespace {

// Applies one command to a copy of the caller's editor state, then derives geometry, handles and
// page outlines from that copy. Each helper builds an EditorCore over the state it is given; the
// core holds a reference, so a change to the state is seen at once by the core over it. State and
// result are replaced after both steps have finished, so an exception leaves the caller's state as
// it was. Trial evaluations run on a further copy.
bool evaluatesValid(const BookGeometryEditorState& state) {
  BookGeometryEditorState copy = state;
  return EditorCore(copy).value().valid;
}

// If the shape is already invalid, the handle moves freely, so the user can drag out of that
// condition. Otherwise the full move is tried first and bisected if it fails.
void constrainedMove(BookGeometryEditorState& work, int handle, const cv::Point2d& point) {
  EditorCore core(work);
  if (!core.value().valid) {
    core.moveHandle(handle, point, false);
    return;
  }
  const cv::Point2d c = core.handles()[static_cast<size_t>(handle)];
  const BookGeometryEditorState before = work;
  core.moveHandle(handle, point, false);
  if (core.value().valid) return;
  // A drag that would break the geometry stops at the last valid fraction.
  BookGeometryEditorState best = before;
  // lo is the largest fraction found valid, hi the smallest found invalid. Twelve halvings narrow
  // the gap to 1/4096 of the drag. With a limit at 0.3, the trials run 0.5, 0.25, 0.375.
  double lo = 0.0, hi = 1.0;
  for (int i = 0; i < 12; ++i) {
    // The core refers to work, so this assignment also rewinds the core; each trial starts from
    // the same shape.
    work = before;
    const double mid = (lo + hi) / 2.0;
    core.moveHandle(handle, c + mid * (point - c), false);
    if (evaluatesValid(work)) {
      best = work;
      lo = mid;
    } else {
      hi = mid;
    }
  }
  work = best;
  // Set last, because moveHandle clears the flag on each call.
  work.stoppedShort = true;
}

void straighten(BookGeometryEditorState& work, int handle) {
  const int n = work.doublePage ? static_cast<int>(work.spine.size()) : 0;
  const int B = work.doublePage ? 2 : 0;
  // Arc handles follow four corners and n spine points. With nine spine points, handle 13 is arc
  // 0, the top of page 0, and handle 18 is the right side of page 1.
  const int c = handle - 4 - n;
  if (c < 0 || c >= B + 4) return;
  int page, edge;
  if (c < B + 2) {
    page = c / 2;
    edge = c % 2 == 0 ? 0 : 2;
  } else if (c == B + 2) {
    page = 0;
    edge = 3;
  } else {
    page = work.doublePage ? 1 : 0;
    edge = 1;
  }
  const auto& edges = work.boundaries[page];
  if (edges.size() != 4 || edges[edge].size() < 2) return;
  // The chord midpoint as target makes the bend offset zero, which puts the edge's points on the
  // chord.
  EditorCore(work).moveHandle(handle, (edges[edge].front() + edges[edge].back()) * 0.5, true);
}

void apply(BookGeometryEditorState& work, const BookGeometryEditorCommand& command) {
  EditorCore core(work);
  const int count = static_cast<int>(core.handles().size());
  const bool inRange = command.handle >= 0 && command.handle < count;
  switch (command.kind) {
    case 0:
      core.initialize(command.geometry ? *command.geometry : BookEditorGeometry{}, command.imageSize);
      break;
    case 2:
      if (inRange) core.moveHandle(command.handle, command.point, false);
      break;
    case 3:
      if (!inRange) break;
      // On a double page the last two handles, the left and right side arcs, are constrained; its
      // other handles move freely and may yield an invalid geometry.
      if (!work.doublePage || command.handle >= count - 2)
        constrainedMove(work, command.handle, command.point);
      else
        core.moveHandle(command.handle, command.point, false);
      break;
    case 4:
      straighten(work, command.handle);
      break;
    default:
      break;
  }
}

void fill(BookGeometryEditorState& work, BookGeometryEditorResult& result) {
  EditorCore core(work);
  result.geometry = core.value();
  // A geometry that already failed keeps its own message.
  if (result.geometry.valid) validateProcessingContract(result.geometry);
  result.handles = core.handles();
  // While nothing is edited and the page counts agree, the detected edges are drawn rather than
  // the state's.
  const bool confirmed = !work.edited && work.detected.valid && (work.detected.pageCount == 2) == work.doublePage;
  result.pageOutlines = {};
  for (int p = 0; p < (work.doublePage ? 2 : 1); ++p) {
    EdgeList edges;
    if (confirmed && work.detected.edges[p].size() == 4)
      edges = work.detected.edges[p];
    else if (work.boundaries[p].size() == 4)
      edges = work.boundaries[p];
    else
      edges = core.generatedBoundaries(p);
    result.pageOutlines[p] = outlineFromEdges(edges);
  }
}

// What every failure returns: nothing drawn, nothing usable.
void failure(BookGeometryEditorResult& result, cv::Size imageSize) {
  result.geometry = BookEditorGeometry{};
  result.geometry.imageSize = imageSize;
  result.geometry.message = "editor-invalid-curves";
  result.handles.clear();
  result.pageOutlines = {};
}

}  // namespace
}  // namespace varnel::bookscan

extern "C" void zv_bookscan_edit_geometry(varnel::bookscan::BookGeometryEditorState* state,
                                          const varnel::bookscan::BookGeometryEditorCommand* command,
                                          varnel::bookscan::BookGeometryEditorResult* result) {
  using namespace varnel::bookscan;
  if (!state || !command || !result) return;
  const cv::Size imageSize = state->imageSize;
  try {
    // Any command but initialise on a state without its outer quadrilateral
    // would read corners that do not exist.
    if (command->kind != 0 && state->outer.size() != 4) {
      failure(*result, imageSize);
      return;
    }
    BookGeometryEditorState work = *state;
    apply(work, *command);
    BookGeometryEditorResult produced;
    fill(work, produced);
    *result = std::move(produced);
    *state = std::move(work);
  } catch (const std::exception& e) {
    folica_log_emit(FOLICA_LOG_ERROR, "bookscan", "[zv_bookscan_edit_geometry] exception: %s", e.what());
    failure(*result, imageSize);
  } catch (...) {
    folica_log_emit(FOLICA_LOG_ERROR, "bookscan", "[zv_bookscan_edit_geometry] unknown exception");
    failure(*result, imageSize);
  }
}
