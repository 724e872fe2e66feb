#pragma once

// The documents the native stages hand each other: JSON written by a
// cv::FileStorage into memory, stored and passed on as strict JSON text,
// plus the small file helpers every stage uses.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

// Copies the writer's JSON text to `out` as strict JSON: control bytes inside
// strings become \u00XX and the writer's \' becomes a bare apostrophe.
// Throws "Cannot write experiment JSON" when the stream fails.
void writeStrictFileStorageJson(std::ostream& out, const std::string& text);

// The strict text of a completed writing document (which is released).
std::string strictJson(cv::FileStorage& document);

// The list of finite numbers in `node`.
std::vector<double> readNumbers(const cv::FileNode& node);

// Strict JSON text with every \uXXXX escape inside strings turned into the
// UTF-8 bytes it stands for. OpenCV's JSON reader refuses \u escapes, so every
// document is read through this (or openStrictJson).
std::string decodeJsonEscapes(const std::string& text);

// A reading document on strict JSON text (a map at the root).
cv::FileStorage openStrictJson(const std::string& text);

namespace varnel::bookscan::native_spread {

void writeJson(const std::filesystem::path& path, cv::FileStorage& document);
void writePoints(cv::FileStorage& document, const std::vector<cv::Point2f>& points);
void saveImage(const std::filesystem::path& path, const cv::Mat& image);
cv::Mat readImage(const std::filesystem::path& path, int flags);

// Helpers of the spread pipeline itself.
cv::FileStorage readControls(cv::FileStorage& document, const std::filesystem::path& folder,
                             const char* name);
void appendReportNode(cv::FileStorage& writer, const cv::FileNode& node);
void saveMap(const std::filesystem::path& path, const cv::Mat& map);

}  // namespace varnel::bookscan::native_spread
