#pragma once

// Result of every text stage of the book engine: an optional residual mesh
// that moves the content of a dewarped page, the row statistics that
// justified it, two short texts and a few counters. The application reads
// this record straight from the library's result types, so the field order
// and types are part of the library's interface.

#include <cstdint>
#include <string>

#include <opencv2/core.hpp>

namespace varnel::bookscan {

// Statistics are in pixels of the page scaled to 1000 px width. The mesh is
// CV_32FC2 (rows x cols nodes, both >= 2): node (i, j) sits at output
// position u = j / (cols - 1), v = i / (rows - 1) and holds the normalised
// source position (x, y) in [-1, 1] of the same page. Copies share the mesh
// buffer on purpose: stages detect an unchanged candidate by comparing mesh
// data pointers.
struct TextLineRefinement {
  bool applied = false;
  bool alignmentModel = false;
  cv::Mat mesh;
  int32_t rows = 0;
  int32_t rows2 = 0;
  double medianBefore = 0.0;
  double medianAfter = 0.0;
  double p90Before = 0.0;
  double p90After = 0.0;
  double alignmentMedianBefore = 0.0;
  double alignmentMedianAfter = 0.0;
  double alignmentP90Before = 0.0;
  double alignmentP90After = 0.0;
  double displacement = 0.0;
  bool localApplied = false;
  int32_t correctedRows = 0;
  int32_t protectedShortRows = 0;
  int32_t withheldPoints = 0;
  std::string status = "not-attempted";
  std::string note;
};

}  // namespace varnel::bookscan
