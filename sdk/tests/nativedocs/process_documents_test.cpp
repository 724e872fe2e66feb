/*
 * Checks how JSON text, numbers, control files, coordinate maps and images travel between
 * in-memory cv::FileStorage documents, strings and disk. Most document tests fill a storage from
 * writer(), turn it into text with strictJson and parse that text again with openStrictJson, so
 * the two directions are held to each other as well as to literal text. The file test keeps one
 * TempDir for all its steps and compares the bytes on disk with what the readers return. A short
 * check of a standard deviation function closes the tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "bookscan/native/native_math.h"
#include "bookscan/native/process_documents.h"

using namespace varnel::bookscan::native_spread;
namespace fs = std::filesystem;

namespace {

cv::FileStorage writer() {
  return cv::FileStorage("memory.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY);
}

// Binary mode returns the bytes exactly as stored, which the PNG signature check needs. A file
// that cannot be opened gives an empty string, not an error.
std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The process id keeps test processes running at the same time apart. Two live objects in one
// process would share the folder, and the first one destroyed would empty it for the other.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("leafwright-docs-" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

}  // namespace

TEST(ProcessDocuments, StringsSurviveTheStrictFormAndReadBack) {
  struct Case {
    const char* what;
    std::string value;
    const char* strictPart;  // expected inside the strict text
  };
  // In "a\x01z" the hex escape ends at z because z is no hex digit; a letter from a to f there
  // would be read as part of the number.
  const Case cases[] = {
      {"apostrophe", "it's", "\"it's\""},
      {"control byte", std::string("a\x01z"), "\"a\\u0001z\""},
      {"double quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
      {"backslash", "C:\\dir", "\"C:\\\\dir\""},
      {"utf-8", "\xE4\xB9\xA6\xE9\xA1\xB5", "\"\xE4\xB9\xA6\xE9\xA1\xB5\""},
      // The writer of this OpenCV escapes tab and newline itself.
      {"tab and newline", "a\tb\nc", "\"a\\tb\\nc\""},
  };
  for (const Case& c : cases) {
    cv::FileStorage doc = writer();
    // A number follows the string so that a string ended too early or too late also spoils the
    // next key.
    doc << "text" << c.value << "n" << 3;
    const std::string strict = strictJson(doc);
    EXPECT_NE(strict.find(c.strictPart), std::string::npos) << c.what << ": " << strict;
    cv::FileStorage back = openStrictJson(strict);
    EXPECT_EQ(static_cast<std::string>(back["text"]), c.value) << c.what;
    EXPECT_EQ(static_cast<int>(back["n"]), 3) << c.what;
  }
}

TEST(ProcessDocuments, StrictConversionRules) {
  std::ostringstream out;
  // Escaped apostrophe loses its backslash, an escaped quote keeps the string
  // open, control bytes outside strings pass, a trailing backslash stays.
  writeStrictFileStorageJson(out, std::string("{\"a\": \"x\\'y\\\"z\x02\"}\x01\"\\"));
  EXPECT_EQ(out.str(), std::string("{\"a\": \"x'y\\\"z\\u0002\"}\x01\"\\"));
  std::ostringstream failed;
  // Streams do not throw by default, so the function has to look at the stream state to notice the
  // failed write.
  failed.setstate(std::ios::badbit);
  EXPECT_THROW(writeStrictFileStorageJson(failed, "{}"), std::runtime_error);
}

TEST(ProcessDocuments, UnicodeEscapesAreDecodedForTheReader) {
  const std::string text =
      "{\"a\": \"\\u4e2d\\u6587\", \"b\": \"q\\u0022\\u005c\\u0009\\u0001\", \"c\": \"\\ud83d\\ude00\", "
      "\"d\": \"x\\/y\"}";
  cv::FileStorage doc = openStrictJson(text);
  EXPECT_EQ(static_cast<std::string>(doc["a"]), "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_EQ(static_cast<std::string>(doc["b"]), std::string("q\"\\\t\x01"));
  // The surrogate pair joins into one code point: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four
  // bytes in UTF-8.
  EXPECT_EQ(static_cast<std::string>(doc["c"]), "\xF0\x9F\x98\x80");
  EXPECT_EQ(static_cast<std::string>(doc["d"]), "x/y");
}

TEST(ProcessDocuments, ReadNumbersTable) {
  struct Case {
    const char* json;
    std::vector<double> values;
    // Null marks a row that must be accepted; otherwise this is the exact message and values goes
    // unused.
    const char* error;
  };
  // .Inf and .Nan are FileStorage's own spellings of non-finite reals, so these rows parse as
  // numbers and get as far as the finiteness check.
  const Case cases[] = {
      {"{\"v\": [1, 2.5]}", {1.0, 2.5}, nullptr},
      {"{\"v\": []}", {}, nullptr},
      {"{\"v\": {\"a\": 1}}", {}, "Expected a numeric array"},
      {"{\"v\": 4}", {}, "Expected a numeric array"},
      {"{\"v\": [1, \"x\"]}", {}, "Expected a numeric value"},
      {"{\"v\": [1, [2]]}", {}, "Expected a numeric value"},
      {"{\"v\": [1, .Inf]}", {}, "Expected a finite number"},
      {"{\"v\": [.Nan]}", {}, "Expected a finite number"},
  };
  for (const Case& c : cases) {
    cv::FileStorage doc = openStrictJson(c.json);
    if (!c.error) {
      EXPECT_EQ(readNumbers(doc["v"]), c.values) << c.json;
      continue;
    }
    try {
      readNumbers(doc["v"]);
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.error) << c.json;
    }
  }
}

TEST(ProcessDocuments, ReportNodesCopyWithOrderAndTypes) {
  cv::FileStorage page = writer();
  page << "stage" << "gcs-surface" << "rows" << 12 << "score" << 0.25;
  page << "attempts" << "[" << "{" << "strength" << 1.0 << "ok" << 0 << "}" << "[" << 1 << 2 << "]" << "]";
  const std::string pageText = strictJson(page);
  cv::FileStorage read = openStrictJson(pageText);

  cv::FileStorage run = writer();
  run << "pages" << "[";
  // The sequence is still open here, so the root map is added as an unnamed element and becomes
  // pages[0].
  appendReportNode(run, read.root());
  run << "]";
  cv::FileStorage copy = openStrictJson(strictJson(run));
  const cv::FileNode node = copy["pages"][0];
  std::vector<std::string> keys;
  for (const cv::FileNode& child : node) keys.push_back(child.name());
  EXPECT_EQ(keys, (std::vector<std::string>{"stage", "rows", "score", "attempts"}));
  EXPECT_TRUE(node["rows"].isInt());
  EXPECT_TRUE(node["score"].isReal());
  EXPECT_EQ(static_cast<std::string>(node["stage"]), "gcs-surface");
  EXPECT_TRUE(node["attempts"][0].isMap());
  // The value was 1.0: a copy that wrote it as 1 would come back as an integer.
  EXPECT_TRUE(node["attempts"][0]["strength"].isReal());
  EXPECT_EQ(static_cast<int>(node["attempts"][1][1]), 2);

  cv::FileStorage bad = writer();
  EXPECT_THROW(appendReportNode(bad, cv::FileNode()), std::runtime_error);
}

TEST(ProcessDocuments, FilesControlsMapsAndImages) {
  TempDir dir;
  // Controls: written beside the page when there is a folder, always readable.
  cv::FileStorage controls = writer();
  controls << "name" << "\xE4\xB9\xA6\t1";
  cv::FileStorage readBack = readControls(controls, dir.path, "controls.json");
  EXPECT_EQ(static_cast<std::string>(readBack["name"]), "\xE4\xB9\xA6\t1");
  EXPECT_NE(fileText(dir.path / "controls.json").find("\\t1"), std::string::npos);
  cv::FileStorage quiet = writer();
  quiet << "v" << 1;
  // Counted after controls.json exists, so an equal count later shows that an empty folder path
  // adds nothing here.
  const size_t before = std::distance(fs::directory_iterator(dir.path), fs::directory_iterator());
  EXPECT_EQ(static_cast<int>(readControls(quiet, fs::path(), "x.json")["v"]), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()),
            static_cast<std::ptrdiff_t>(before));
  cv::FileStorage unwritable = writer();
  unwritable << "v" << 1;
  EXPECT_THROW(readControls(unwritable, dir.path / "missing", "c.json"), std::runtime_error);

  cv::FileStorage doc = writer();
  doc << "points";
  // The key must be written first; writePoints supplies its value, an array of [x, y] pairs.
  writePoints(doc, {{1.5f, 2.0f}, {3.0f, -4.25f}});
  writeJson(dir.path / "points.json", doc);
  cv::FileStorage points = openStrictJson(fileText(dir.path / "points.json"));
  EXPECT_DOUBLE_EQ(static_cast<double>(points["points"][1][1]), -4.25);
  EXPECT_TRUE(points["points"][0][1].isReal());

  cv::Mat map(2, 3, CV_32FC2, cv::Scalar(1.5f, -2.0f));
  saveMap(dir.path / "map.f32", map);
  // 2 rows x 3 columns x 2 floats x 4 bytes = 48, so the file holds bare samples with no header.
  EXPECT_EQ(fs::file_size(dir.path / "map.f32"), 48u);
  // Two columns cut from four leave gaps between the rows, so the samples are not one continuous
  // block.
  EXPECT_THROW(saveMap(dir.path / "strided.f32", cv::Mat(4, 4, CV_32FC2).colRange(0, 2)), std::runtime_error);

  cv::Mat image(20, 30, CV_8UC3, cv::Scalar(10, 200, 90));
  saveImage(dir.path / "page.jpg", image);  // PNG whatever the name says
  const std::string bytes = fileText(dir.path / "page.jpg");
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  EXPECT_EQ(cv::norm(readImage(dir.path / "page.jpg", cv::IMREAD_COLOR), image, cv::NORM_INF), 0.0);
  try {
    readImage(dir.path / "none.png", cv::IMREAD_COLOR);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Missing input: " + (dir.path / "none.png").string());
  }
  // The temporary stream closes at the end of this statement, so the bytes are on disk before
  // readImage opens the file.
  std::ofstream(dir.path / "junk.png") << "not an image";
  EXPECT_THROW(readImage(dir.path / "junk.png", cv::IMREAD_COLOR), std::runtime_error);
  EXPECT_THROW(saveImage(dir.path / "missing" / "x.png", image), std::runtime_error);
  EXPECT_THROW(saveImage(dir.path / "empty.png", cv::Mat()), std::runtime_error);
}

TEST(NativeMath, PopulationDeviation) {
  EXPECT_EQ(native_math::deviation({}), 0.0);
  EXPECT_EQ(native_math::deviation({7.5}), 0.0);
  // The mean is 5 and the squared differences add up to 32; 32 / 8 = 4, whose root is 2. Dividing
  // by n - 1 = 7 would give about 2.14.
  EXPECT_DOUBLE_EQ(native_math::deviation({2, 4, 4, 4, 5, 5, 7, 9}), 2.0);
}
