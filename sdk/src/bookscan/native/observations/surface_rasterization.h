#pragma once

// The surface controls document of the text-row surface fit turned into the
// page's camera map.

#include <filesystem>

#include <opencv2/core.hpp>

cv::Mat rasterizeSurface(const cv::FileStorage& controls);
cv::Mat rasterizeSurface(const std::filesystem::path& controls);
void rasterizeSurface(const std::filesystem::path& controls, const std::filesystem::path& output);
