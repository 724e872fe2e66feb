#pragma once

// Stage folder tone/: the output tone of a flat page.
// In: a flat page (grey or colour) and its coverage. Out: the clean grey tone,
// the dithered bilevel image, the enhanced and binarised page of the public
// effects, and the stamps and pictures found to keep them in colour.

// The clean grey tone and the dithered bilevel image of a flattened page.

#include <filesystem>

#include <opencv2/core.hpp>

struct BookToneImages {
  cv::Mat tone;    // CV_8UC1, page size, 255 = paper
  cv::Mat binary;  // packed bits, MSB first, 1 = white; empty for scale 0
};

// binaryScale: 0 (no bilevel image), 2, 4 or 8.
BookToneImages makeBookToneImages(const cv::Mat& gray, const cv::Mat& coverage, int binaryScale);
BookToneImages makeLocalBookToneImages(const cv::Mat& baseGray, const cv::Mat& replacementGray,
                                       const cv::Mat& coverage, const cv::Mat& replacementMask,
                                       int binaryScale);
// Writes "tone.png" and (scale > 0) "binary.png" into a folder it creates.
void saveBookToneImages(const BookToneImages& images, const std::filesystem::path& folder,
                        int binaryScale);
// Tool entry points: the same steps plus "timing.json".
void enhanceBookPage(const cv::Mat& gray, const cv::Mat& coverage,
                     const std::filesystem::path& folder, int binaryScale);
void enhanceBookPage(const std::filesystem::path& grayFile, const std::filesystem::path& coverageFile,
                     const std::filesystem::path& folder, int binaryScale);

// The ordered (4x4 Bayer) dither of a tone image at `scale` times its size,
// packed MSB first, 1 = white.
cv::Mat ditherBookTone(const cv::Mat& tone, int scale);
