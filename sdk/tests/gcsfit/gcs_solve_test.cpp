#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "bookscan/native/gcs/gcs_fit.h"
#include "bookscan/native/process_documents.h"

namespace {

using native_gcs::Objective;
using native_gcs::ResidualFunction;

// r(x) = A x - b: a linear least-squares problem in eight parameters whose
// minimum is known in closed form.
struct LinearProblem {
  cv::Mat A, b;
  int calls = 0;

  LinearProblem() {
    cv::RNG rng(11);
    A.create(30, 8, CV_64F);
    rng.fill(A, cv::RNG::UNIFORM, -1.0, 1.0);
    A.col(3) *= 40.0;  // badly scaled column: the solver's column scales matter
    const cv::Mat truth = (cv::Mat_<double>(8, 1) << 0.5, -1.2, 2.0, 0.03, -0.4, 0.9, 0.1, 1.5);
    cv::Mat noise(30, 1, CV_64F);
    rng.fill(noise, cv::RNG::NORMAL, 0.0, 0.05);
    b = A * truth + noise;
  }
  ResidualFunction residuals() {
    return [this](const cv::Mat& x, bool jacobian) {
      ++calls;
      return jacobian ? A.clone() : cv::Mat(A * x - b);
    };
  }
  // Least-squares minimum with the parameters in `fixed` held at `at`.
  cv::Mat minimum(const std::vector<int>& fixed, const cv::Mat& at) const {
    std::vector<int> free;
    for (int k = 0; k < 8; ++k)
      if (std::find(fixed.begin(), fixed.end(), k) == fixed.end()) free.push_back(k);
    cv::Mat rhs = b.clone();
    for (int k : fixed) rhs -= A.col(k) * at.at<double>(k);
    cv::Mat Af(A.rows, static_cast<int>(free.size()), CV_64F);
    for (std::size_t c = 0; c < free.size(); ++c) A.col(free[c]).copyTo(Af.col(static_cast<int>(c)));
    cv::Mat xf;
    cv::solve(Af, rhs, xf, cv::DECOMP_SVD);
    cv::Mat x = at.clone();
    for (std::size_t c = 0; c < free.size(); ++c) x.at<double>(free[c]) = xf.at<double>(static_cast<int>(c));
    return x;
  }
};

TEST(GcsSolve, ReachesTheMinimumOfALinearProblemWithinBounds) {
  const std::vector<double> open(8, -5.0), openUpper(8, 5.0);
  struct Case {
    const char* name;
    std::vector<double> lower, upper;
    std::vector<int> pinned;  // parameters the minimum holds at a bound or fixed value
  };
  std::vector<double> lowCap = open, highCap = openUpper, fixedLower = open, fixedUpper = openUpper;
  highCap[2] = 1.0;   // the free minimum (about 2) lies above: ends on the bound
  lowCap[7] = 1.8;    // the free minimum (about 1.5) lies below: ends on the bound
  fixedLower[5] = fixedUpper[5] = 0.25;
  const Case cases[] = {
      {"inside", open, openUpper, {}},
      {"upper bound", open, highCap, {2}},
      {"lower bound", lowCap, openUpper, {7}},
      {"fixed", fixedLower, fixedUpper, {5}},
  };
  for (const Case& c : cases) {
    LinearProblem problem;
    cv::Mat x = cv::Mat::zeros(8, 1, CV_64F);
    x.at<double>(5) = std::clamp(0.0, c.lower[5], c.upper[5]);
    x.at<double>(7) = std::clamp(0.0, c.lower[7], c.upper[7]);
    native_gcs::solve(problem.residuals(), x, c.lower, c.upper, 600);
    cv::Mat pinnedAt = cv::Mat::zeros(8, 1, CV_64F);
    for (int k : c.pinned) pinnedAt.at<double>(k) = x.at<double>(k);
    const cv::Mat expected = problem.minimum(c.pinned, pinnedAt);
    for (int k = 0; k < 8; ++k) {
      EXPECT_NEAR(x.at<double>(k), expected.at<double>(k), 1e-6) << c.name << " parameter " << k;
      EXPECT_GE(x.at<double>(k), c.lower[k]) << c.name;
      EXPECT_LE(x.at<double>(k), c.upper[k]) << c.name;
    }
    EXPECT_DOUBLE_EQ(x.at<double>(2), c.name == std::string("upper bound") ? 1.0 : x.at<double>(2));
    EXPECT_DOUBLE_EQ(x.at<double>(7), c.name == std::string("lower bound") ? 1.8 : x.at<double>(7));
    EXPECT_DOUBLE_EQ(x.at<double>(5), c.name == std::string("fixed") ? 0.25 : x.at<double>(5));
  }
}

TEST(GcsSolve, ReturnsTheStartWhenNothingCanMove) {
  struct Case {
    const char* name;
    int iterations;
    bool allFixed;
    bool nanCost;
  };
  const Case cases[] = {{"one iteration", 1, false, false},
                        {"all fixed", 600, true, false},
                        {"non-finite cost", 600, false, true}};
  for (const Case& c : cases) {
    LinearProblem problem;
    if (c.nanCost) problem.b.at<double>(4) = NAN;
    const cv::Mat start = (cv::Mat_<double>(8, 1) << 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8);
    cv::Mat x = start.clone();
    std::vector<double> lower(8, -5), upper(8, 5);
    if (c.allFixed)
      for (int k = 0; k < 8; ++k) lower[k] = upper[k] = start.at<double>(k);
    native_gcs::solve(problem.residuals(), x, lower, upper, c.iterations);
    EXPECT_EQ(cv::norm(x - start, cv::NORM_INF), 0.0) << c.name;
    EXPECT_EQ(problem.calls, 2) << c.name << ": residuals and Jacobian once";
  }
}

TEST(GcsSolve, ResidualErrorsPassThrough) {
  cv::Mat x = cv::Mat::zeros(8, 1, CV_64F);
  const ResidualFunction failing = [](const cv::Mat&, bool) -> cv::Mat { throw std::runtime_error("boom"); };
  EXPECT_THROW(native_gcs::solve(failing, x, std::vector<double>(8, -1), std::vector<double>(8, 1), 10),
               std::runtime_error);
}

cv::FileStorage requestDocument(const std::string& text) { return openStrictJson(text); }

const char* kValidRequest = R"({
  "width": 1200, "height": 1600, "em": 18, "cx": 600, "cy": 800, "scale": 1600,
  "anchor_scale": 250, "boundary_weight": 0.5,
  "alignment": ["justified", "left"],
  "lines": [
    {"block": 0, "points": [[100, 200], [500, 202], [900, 204]]},
    {"block": 0, "points": [[100, 260], [900, 262]]},
    {"block": 1, "points": [[100, 900], [700, 901]]},
    {"block": 1, "points": [[100, 960], [300, 960]]}
  ],
  "boundary": [
    {"index": 1, "points": [[0, 0], [10, 0]]},
    {"index": 3, "points": [[5, 5]]},
    {"index": 1, "points": [[1, 1], [2, 2], [3, 3]]}
  ],
  "anchor": [[1, 2], [3, 4]],
  "segments": [[0, 0, 10, 2], [20, 30, 20, 60]]
})";

TEST(GcsRequest, BuildsTheObjective) {
  const Objective o(requestDocument(kValidRequest).root());
  EXPECT_EQ(o.width, 1200);
  EXPECT_EQ(o.em, 18);
  EXPECT_EQ(o.anchor_scale, 250);
  EXPECT_EQ(o.boundary_weight, 0.5);
  EXPECT_FALSE(o.use_segments);  // "use_segments" missing
  EXPECT_EQ(o.alignment, (std::vector<std::string>{"justified", "left"}));
  ASSERT_EQ(o.lines.size(), 4u);
  EXPECT_EQ(o.linePointCount, 9);
  // Block 0 has equal extents: both full width; block 1: 600 and 200 against
  // a mean of 400.
  EXPECT_TRUE(o.lines[0].fullWidth);
  EXPECT_TRUE(o.lines[1].fullWidth);
  EXPECT_TRUE(o.lines[2].fullWidth);
  EXPECT_FALSE(o.lines[3].fullWidth);
  EXPECT_EQ(o.lines[2].block, 1);
  // A later entry for a side replaces the earlier one; unnamed sides are empty.
  EXPECT_EQ(o.boundary[1].size(), 3u);
  EXPECT_EQ(o.boundary[3].size(), 1u);
  EXPECT_TRUE(o.boundary[0].empty());
  EXPECT_EQ(o.anchor.points.size(), 2u);
  // Starts, then ends, then midpoints.
  ASSERT_EQ(o.segmentCount, 2);
  const std::vector<cv::Point_<double>> expected = {{0, 0}, {20, 30}, {10, 2}, {20, 60}, {5, 1}, {20, 45}};
  EXPECT_EQ(o.segments.points, expected);
}

TEST(GcsRequest, InvalidRequests) {
  const std::string valid = kValidRequest;
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = valid;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {replaced("\"width\": 1200", "\"width\": 0"), "Invalid GCS dimensions or weights"},
      {replaced("\"height\": 1600, ", ""), "Invalid GCS dimensions or weights"},
      {replaced("\"em\": 18", "\"em\": .Nan"), "Invalid GCS dimensions or weights"},
      {replaced("\"scale\": 1600", "\"scale\": -1"), "Invalid GCS dimensions or weights"},
      {replaced("\"anchor_scale\": 250", "\"anchor_scale\": -0.5"), "Invalid GCS dimensions or weights"},
      {replaced("\"boundary_weight\": 0.5", "\"boundary_weight\": .Nan"), "Invalid GCS dimensions or weights"},
      {replaced("\"alignment\": [\"justified\", \"left\"],", ""), "Invalid GCS text line"},
      {replaced("{\"block\": 1, \"points\": [[100, 960], [300, 960]]}", "{\"block\": 2, \"points\": [[1, 1]]}"),
       "Invalid GCS text line"},
      {replaced("{\"block\": 1, \"points\": [[100, 960], [300, 960]]}", "{\"block\": -1, \"points\": [[1, 1]]}"),
       "Invalid GCS text line"},
      {replaced("{\"block\": 1, \"points\": [[100, 960], [300, 960]]}", "{\"block\": 1, \"points\": []}"),
       "Invalid GCS text line"},
      {replaced("\"index\": 3", "\"index\": 4"), "Invalid GCS boundary side"},
      {replaced("\"index\": 3", "\"index\": -1"), "Invalid GCS boundary side"},
      {replaced("[100, 260]", "[.Nan, 260]"), "Nonfinite GCS observation"},
      {replaced("\"anchor\": [[1, 2]", "\"anchor\": [[1, .Inf]"), "Nonfinite GCS observation"},
  };
  for (const Case& c : cases) {
    try {
      const Objective o(requestDocument(c.text).root());
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.error) << c.text;
    }
  }
}

TEST(GcsRequest, ReadPoints) {
  const cv::FileStorage doc = requestDocument(R"({"a": [[1, 2], [3.5, -4]], "b": [], "c": [[1, 2], [.Nan, 3]]})");
  EXPECT_EQ(native_gcs::readPoints(doc["a"]), (native_gcs::PointList{{1, 2}, {3.5, -4}}));
  EXPECT_TRUE(native_gcs::readPoints(doc["b"]).empty());
  EXPECT_THROW(native_gcs::readPoints(doc["c"]), std::runtime_error);
}

// The file tool on a small page: straight rows seen by a slightly turned
// camera.
std::string fitRequest(const std::string& theta, const std::string& lower, const std::string& upper,
                       int iterations) {
  std::string lines;
  for (int r = 0; r < 8; ++r) {
    lines += r ? ", " : "";
    lines += "{\"block\": 0, \"points\": [";
    for (int k = 0; k < 12; ++k) {
      const double x = 100 + 60 * k, y = 150 + 50 * r + 0.02 * x;
      lines += (k ? ", [" : "[") + std::to_string(x) + ", " + std::to_string(y) + "]";
    }
    lines += "]}";
  }
  return R"({"width": 900, "height": 700, "em": 20, "cx": 450, "cy": 350, "scale": 900, "anchor_scale": 0,
    "boundary_weight": 0, "use_segments": 1, "alignment": ["none"], "lines": [)" +
         lines + "], \"theta\": " + theta + ", \"lower\": " + lower + ", \"upper\": " + upper +
         ", \"iterations\": " + std::to_string(iterations) + "}";
}

TEST(GcsFileTools, FitGcs) {
  const auto dir = std::filesystem::temp_directory_path() / ("gcsfit-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string focal = std::to_string(std::log(900.0));
  const std::string theta = "[0, 0, 0, 0, 0, 0, 0.5, " + focal + "]";  // turn outside its bound
  const std::string lower = "[-5, -5, -5, -5, -1, -1, -0.2, " + focal + "]";
  const std::string upper = "[5, 5, 5, 5, 1, 1, 0.2, " + focal + "]";
  struct Case {
    std::string request;
    const char* error;
  };
  const Case cases[] = {
      {fitRequest(theta, lower, upper, 2000), nullptr},
      {fitRequest(theta, lower, upper, 0), "Invalid GCS solve request"},
      {fitRequest(theta, lower, upper, 2001), "Invalid GCS solve request"},
      {fitRequest("[0, 0]", lower, upper, 50), "Invalid GCS solve request"},
      {fitRequest(theta, upper, lower, 50), "Invalid GCS parameter bound"},
  };
  for (const Case& c : cases) {
    const auto in = dir / "request.json", out = dir / "result.json";
    std::filesystem::remove(out);
    std::ofstream(in, std::ios::binary) << c.request;
    if (c.error) {
      try {
        native_gcs::fitGcs(in, out);
        ADD_FAILURE() << c.request;
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), c.error);
      }
      EXPECT_FALSE(std::filesystem::exists(out));
      continue;
    }
    native_gcs::fitGcs(in, out);
    const cv::FileStorage result = openStrictJson(native_gcs::readText(out));
    const std::vector<double> solved = readNumbers(result["theta"]);
    ASSERT_EQ(solved.size(), 8u);
    // The rows climb 0.02 px per px: the in-plane turn recovers it from the
    // bound it was moved onto.
    EXPECT_NEAR(std::tan(solved[6]), 0.02, 1e-6);
    EXPECT_DOUBLE_EQ(solved[7], std::stod(focal));  // held by equal bounds
  }
  try {
    native_gcs::fitGcs(dir / "absent.json", dir / "result.json");
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Missing input: " + (dir / "absent.json").string());
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
