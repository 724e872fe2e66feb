#pragma once

// The text-row surface fit of the text-geometry stage: observed text rows of a
// rendered page become the control rows of a smooth surface, written as the
// surface controls document that rasterizeSurface turns into a camera map.

#include <filesystem>
#include <stdexcept>
#include <string>

#include <opencv2/core.hpp>

// Text evidence too weak for the surface fit. The page driver catches exactly
// this type to retry the page on a physically derived map; every other
// failure is a plain runtime error and propagates.
class SurfaceEvidenceError : public std::runtime_error {
 public:
  explicit SurfaceEvidenceError(const std::string& message) : std::runtime_error(message) {}
};

// Reads the surface-input document, fits the text rows through `currentMap`
// (CV_32FC2, size of `gray`) and writes the surface controls document into
// `writer`. Nothing is written unless every check and fit has passed.
void fitSurface(const cv::FileStorage& surfaceInput, const cv::Mat& currentMap, const cv::Mat& gray,
                const cv::Mat& coverage, cv::FileStorage& writer);

// Tool entries: JSON document in, strict JSON document out; the second form
// also reads gray and coverage images and a raw CV_32FC2 chart file.
void fitSurface(const std::filesystem::path& surfaceInput, const cv::Mat& currentMap, const cv::Mat& gray,
                const cv::Mat& coverage, const std::filesystem::path& output);
void fitSurface(const std::filesystem::path& surfaceInput, const std::filesystem::path& chart,
                const std::filesystem::path& gray, const std::filesystem::path& coverage,
                const std::filesystem::path& output);
