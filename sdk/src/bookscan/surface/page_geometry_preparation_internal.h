#pragma once

// The page-geometry preparation with its two optional repairs from source
// evidence handed in. BookPipeline::preparePageGeometry always hands in the
// source_boundary repairs; the tests hand in repairs that throw or propose a
// pair the guards behind them must refuse, which a photograph cannot be made
// to ask of the real repairs: those run the same ink audit on their proposal
// before they return it.

#include <functional>
#include <string>

#include <opencv2/core.hpp>

#include "bookscan/surface/page_surface.h"

namespace varnel::bookscan::geometry_preparation {

struct SourceRepairs {
  // The paired bottom of a fresh spread whose crease is not verified.
  std::function<source_boundary::SpreadBottomResult(const cv::Mat&, DetectionResult&)> pairedBottom =
      source_boundary::refineSpreadBottom;
  // The fitted edges of one page eligible for repair.
  std::function<source_boundary::SourceBoundaryResult(const cv::Mat&, const PageGeometry&, BookPageSurface&)>
      pageEdges = source_boundary::refine;
};

// BookPipeline::preparePageGeometry with `repairs` in place of the source
// repairs. Putting the detected pair back still prepares it through
// BookPipeline::preparePageGeometry, with repairs switched off.
bool prepare(const cv::Mat& image, DetectionResult& detection, std::string& reason, const SourceRepairs& repairs);

}  // namespace varnel::bookscan::geometry_preparation
