/*
 * Tests text-row recognition from its separate steps up to full runs with small ONNX models. The
 * first group covers settings, alphabet, batch width, tensor layout and greedy decoding as plain
 * functions. The second drives an observer, whose batch list and inference time describe its
 * latest call and are therefore read right after recognize. Rendered rows check real reading,
 * while models with fixed output make batching, ordering, diagnostics and errors predictable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bookscan/native/observations/native_text_observer.h"
#include "bookscan/control/processing.h"
#include "support/text_render.h"

using namespace native_observation;

namespace {

std::string model(const std::string& name) { return std::string(TEST_MODEL_DIR) + "/" + name; }

// A scanned-looking row: warm paper with uneven light and noise, `count`
// glyphs of 国 at a fixed advance, JPEG-compressed.
cv::Mat hanziRow(int count, int pixels, int advance, int height) {
  // One glyph size of margin is left on either side: five glyphs of 40 at advance 56 give 80 + 280
  // = 360 pixels. These widths decide the batch order expected in the reading test.
  const int width = 2 * pixels + count * advance;
  cv::Mat gray(height, width, CV_8UC1);
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y)
      gray.at<uchar>(y, x) = static_cast<uchar>(225 + 15 * std::sin(x * 0.004) + 5 * std::cos(y * 0.05));
  static folica_test::TextRenderer renderer("Noto Sans CJK SC");
  for (int i = 0; i < count; ++i)
    renderer.draw(gray, "\xE5\x9B\xBD", {pixels + i * advance, height / 2 + pixels * 2 / 5}, pixels);
  cv::Mat noise(gray.size(), CV_8SC1);
  cv::randn(noise, 0, 4);
  cv::add(gray, noise, gray, cv::noArray(), CV_8U);
  cv::Mat colour;
  cv::cvtColor(gray, colour, cv::COLOR_GRAY2BGR);
  std::vector<uchar> jpeg;
  // Encoding and decoding again adds compression artefacts around the strokes and returns the
  // three-channel image the recogniser requires.
  cv::imencode(".jpg", colour, jpeg, {cv::IMWRITE_JPEG_QUALITY, 85});
  return cv::imdecode(jpeg, cv::IMREAD_COLOR);
}

cv::Mat paper(int width, int height) { return cv::Mat(height, width, CV_8UC3, cv::Scalar(230, 232, 228)); }

// Holds an environment variable for one scope. The destructor removes the variable and does not
// bring back an earlier value, and the name pointer is kept uncopied, so it must outlive the
// object, as a literal does.
struct EnvVar {
  EnvVar(const char* name, const char* value) : name_(name) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvVar() { unsetenv(name_); }
  const char* name_;
};

}  // namespace

TEST(TextRecognizerParts, ThreadAndArenaVariables) {
  // Whole numbers from 1 to 8 are taken as they are, with leading space and plus sign allowed.
  // Zero, 9, trailing letters, an empty value or none fall back to a count derived from the second
  // argument: 8 gives 2, while 12 and 16 give 4.
  const struct {
    const char* value;
    int threads;
  } threads[] = {{"8", 8}, {"9", 2}, {"0", 2}, {"4x", 2}, {"", 2}, {" +3", 3}, {"1", 1}, {"-1", 2}, {nullptr, 2}};
  for (const auto& c : threads) EXPECT_EQ(recognitionThreads(c.value, 8), c.threads) << (c.value ? c.value : "unset");
  EXPECT_EQ(recognitionThreads(nullptr, 12), 4);
  EXPECT_EQ(recognitionThreads("9", 16), 4);

  // Of these values just the exact text "0" switches the arena off; "00" and "false" leave it on.
  EXPECT_FALSE(recognitionArenaEnabled("0"));
  for (const char* v : {"00", "false", "", "1"}) EXPECT_TRUE(recognitionArenaEnabled(v)) << v;
  EXPECT_TRUE(recognitionArenaEnabled(nullptr));

  // Both variables are set before the observer is built, and the accessors then show the values it
  // took from them.
  EnvVar t("VARNEL_BOOKSCAN_TEXT_THREADS", "7");
  EnvVar a("VARNEL_BOOKSCAN_TEXT_ARENA", "0");
  NativeTextObserver observer(model("bookscan_ctc.onnx"));
  EXPECT_EQ(observer.threads(), 7);
  EXPECT_FALSE(observer.arenaEnabled());
}

TEST(TextRecognizerParts, Alphabet) {
  using V = std::vector<std::string>;
  // An entry's index is its class number, so blank comes first, the space is appended last and
  // empty lines keep their place; dropping one would shift every later class. One carriage return
  // per line is removed, and a final line break adds no entry.
  EXPECT_EQ(recognitionAlphabet("a\r\nb\nc"), (V{"blank", "a", "b", "c", " "}));
  EXPECT_EQ(recognitionAlphabet("a\n\nb\n"), (V{"blank", "a", "", "b", " "}));
  EXPECT_EQ(recognitionAlphabet("a\r\r\n"), (V{"blank", "a\r", " "}));
  EXPECT_EQ(recognitionAlphabet(""), (V{"blank", " "}));
  EXPECT_EQ(recognitionAlphabet("\n"), (V{"blank", "", " "}));
}

TEST(TextRecognizerParts, BatchWidthAndTensor) {
  // The width is the aspect ratio times 48, cut to a whole number and at least 320: 10.01 gives
  // 480.48 and so 480. At 682.6 the result is 32764, but 682.6875 gives 32769 and is refused.
  EXPECT_EQ(recognitionBatchWidth(1.0), 320);
  EXPECT_EQ(recognitionBatchWidth(10.01), 480);
  EXPECT_EQ(recognitionBatchWidth(682.6), 32764);
  EXPECT_THROW(recognitionBatchWidth(682.6875), std::runtime_error);

  // 10.01 wide rows need ceil(480.48) = 481 columns, cut to the batch's 480.
  cv::Mat wide(100, 1001, CV_8UC3, cv::Scalar(255, 0, 51));
  cv::Mat narrow(48, 96, CV_8UC3, cv::Scalar(0, 255, 255));
  const cv::Mat t = recognitionTensor({wide, narrow}, 480);
  ASSERT_EQ(t.dims, 4);
  EXPECT_EQ(t.size[0], 2);
  EXPECT_EQ(t.size[3], 480);
  // The tensor is ordered row image, channel, y, x. Values map as (v / 255 - 0.5) * 2, so 0
  // becomes -1 and 255 becomes 1, and channels keep the order they have in the image.
  const auto at = [&](int j, int c, int y, int x) { return t.ptr<float>()[((j * 3 + c) * 48 + y) * 480 + x]; };
  EXPECT_FLOAT_EQ(at(0, 0, 10, 479), 1.0f);
  EXPECT_FLOAT_EQ(at(0, 1, 10, 479), -1.0f);
  EXPECT_FLOAT_EQ(at(0, 2, 47, 0), (51.0f / 255.0f - 0.5f) * 2.0f);
  EXPECT_FLOAT_EQ(at(1, 0, 0, 95), -1.0f);
  EXPECT_FLOAT_EQ(at(1, 1, 0, 95), 1.0f);
  // The narrow row fills 96 columns and the rest is padding of 0, which in this scale is mid-gray
  // and not white.
  for (int x : {96, 200, 479}) EXPECT_EQ(at(1, 1, 20, x), 0.0f) << x;
}

TEST(TextRecognizerParts, GreedyDecoding) {
  const std::vector<std::string> alphabet{"blank", "A", "B", " "};
  // blank, A, A, blank, A, B, B with the chosen class at the listed value.
  const int classes[] = {0, 1, 1, 0, 1, 2, 2};
  const float values[] = {0.9f, 0.6f, 0.7f, 0.8f, 0.5f, 0.4f, 0.95f};
  std::vector<float> p(7 * 4, 0.0f);
  for (int t = 0; t < 7; ++t) {
    // The remainder is spread over the classes so that the intended one still wins: even at 0.4
    // the others get only 0.15.
    for (int k = 0; k < 4; ++k) p[static_cast<size_t>(t * 4 + k)] = (1.0f - values[t]) / 4;
    p[static_cast<size_t>(t * 4 + classes[t])] = values[t];
  }
  const TextRowRecognition r = decodeGreedy(p.data(), 7, 4, alphabet);
  // Equal neighbouring classes merge, but the blank at step 3 separates the two As. Position and
  // confidence come from the first step of a run, not its strongest: A keeps 0.6 although 0.7
  // follows, and B keeps 0.4 although 0.95 follows. The score is their mean, 0.5.
  EXPECT_EQ(r.characters, (std::vector<std::string>{"A", "A", "B"}));
  EXPECT_EQ(r.positions, (std::vector<int>{1, 4, 5}));
  EXPECT_EQ(r.confidence, (std::vector<float>{0.6f, 0.5f, 0.4f}));
  EXPECT_DOUBLE_EQ(r.score, (double(0.6f) + double(0.5f) + double(0.4f)) / 3);

  // Ties go to the lowest class: an even split is blank.
  const float tie[] = {0.5f, 0.5f, 0.0f, 0.0f};
  const TextRowRecognition blank = decodeGreedy(tie, 1, 4, alphabet);
  EXPECT_TRUE(blank.characters.empty());
  // A row without characters still has one confidence entry of zero, so a caller cannot take the
  // list's length as the character count.
  EXPECT_EQ(blank.confidence, std::vector<float>{0.0f});
  EXPECT_EQ(blank.score, 0.0);
}

TEST(TextRecognizer, ReadsRenderedRowsAtTwoWidths) {
  NativeTextObserver observer(model("bookscan_ctc.onnx"));
  ASSERT_EQ(observer.alphabet(), (std::vector<std::string>{"blank", "\xE5\x9B\xBD", " "}));
  const std::vector<cv::Mat> rows{hanziRow(5, 40, 56, 60), hanziRow(12, 40, 56, 60), hanziRow(2, 40, 56, 60)};
  // One session runs batches of different widths in a row.
  for (int pass = 0; pass < 2; ++pass) {
    // The second pass sends the 12-glyph row alone, hence the different result index.
    const auto result = observer.recognize(pass == 0 ? rows : std::vector<cv::Mat>{rows[1]});
    const auto& r = result[pass == 0 ? 1 : 0];
    EXPECT_EQ(r.characters.size(), 12u);
    EXPECT_GT(r.score, 0.9);
    EXPECT_LT(observer.inferenceSeconds(), 5.0);
    EXPECT_GT(observer.inferenceSeconds(), 0.0);
    if (pass == 0) {
      EXPECT_EQ(result[0].characters.size(), 5u);
      EXPECT_EQ(result[2].characters.size(), 2u);
      ASSERT_EQ(observer.batches().size(), 1u);
      // Batches are filled from narrow to wide, here 192, 360 and 752 pixels, while the results
      // keep the caller's order.
      EXPECT_EQ(observer.batches()[0].rows, (std::vector<int>{2, 0, 1}));
    }
    // Positions rise with the glyphs; steps cover the row's share of T.
    for (size_t i = 1; i < r.positions.size(); ++i) EXPECT_GT(r.positions[i], r.positions[i - 1]);
    // The row checked is the widest of its batch, so its steps span the full batch width at one
    // step per four columns.
    EXPECT_NEAR(r.steps, observer.batches()[0].width / 4.0, 1.0);
  }
}

TEST(TextRecognizer, BatchesAndOrder) {
  NativeTextObserver observer(model("ctc_fixed.onnx"));
  EXPECT_EQ(observer.alphabet(), (std::vector<std::string>{"blank", "A", "B", " "}));
  EXPECT_TRUE(observer.recognize({}).empty());
  EXPECT_TRUE(observer.batches().empty());
  EXPECT_EQ(observer.inferenceSeconds(), 0.0);

  std::vector<cv::Mat> rows;
  // Widths fall from 220 to 100, so sorting reverses the input. Six rows fill a batch and row 0,
  // the widest, is left for the second, whose first value of 6 is its offset in the sorted order.
  for (int i = 0; i < 7; ++i) rows.push_back(paper(100 + 20 * (6 - i), 48));
  const auto result = observer.recognize(rows);
  ASSERT_EQ(result.size(), 7u);
  ASSERT_EQ(observer.batches().size(), 2u);
  EXPECT_EQ(observer.batches()[0].first, 0);
  EXPECT_EQ(observer.batches()[1].first, 6);
  EXPECT_EQ(observer.batches()[1].rows, std::vector<int>{0});
  EXPECT_EQ(observer.batches()[0].width, 320);
  for (const auto& r : result) EXPECT_EQ(r.positions, (std::vector<int>{1, 4, 5}));

  const std::vector<int> order{6, 5, 4, 3, 2, 1, 0};
  // A given order replaces the sorting by width. It must name each row exactly once; the bad lists
  // are too short, repeat row 0, or name row 7 of rows 0 to 6.
  observer.recognize(rows, {}, order);
  EXPECT_EQ(observer.batches()[0].rows, (std::vector<int>{6, 5, 4, 3, 2, 1}));
  for (const std::vector<int>& bad : {std::vector<int>{0, 1}, std::vector<int>{0, 0, 1, 2, 3, 4, 5},
                                      std::vector<int>{0, 1, 2, 3, 4, 5, 7}}) {
    try {
      observer.recognize(rows, {}, bad);
      ADD_FAILURE();
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Invalid recognition batch order");
    }
  }

  NativeTextObserver blank(model("ctc_blank.onnx"));
  const auto none = blank.recognize({paper(300, 48)});
  EXPECT_TRUE(none[0].characters.empty());
  EXPECT_EQ(none[0].confidence, std::vector<float>{0.0f});
}

TEST(TextRecognizer, DumpsTensors) {
  NativeTextObserver observer(model("ctc_fixed.onnx"));
  const auto folder = std::filesystem::temp_directory_path() / "textobserve_dump";
  // The folder name is fixed, so leftovers of an interrupted run are cleared before sizes are
  // measured.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::vector<cv::Mat> rows(7, paper(200, 48));
  observer.recognize(rows, folder.string());
  // A file is named after its batch's offset and holds raw 4-byte floats: rows x 3 channels x 48 x
  // 320 columns. Seven rows therefore give batch-0 with six and batch-6 with one.
  EXPECT_EQ(std::filesystem::file_size(folder / "batch-0.f32"), 6u * 3 * 48 * 320 * 4);
  EXPECT_EQ(std::filesystem::file_size(folder / "batch-6.f32"), 1u * 3 * 48 * 320 * 4);
  std::filesystem::remove_all(folder);
  try {
    observer.recognize(rows, (folder / "missing").string());
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Cannot write recognition tensor diagnostics");
  }
}

TEST(TextRecognizer, InputAndModelErrors) {
  const auto message = [](const std::function<void()>& f) -> std::string {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  };
  EXPECT_EQ(message([] { NativeTextObserver o(model("ctc_no_dictionary.onnx")); }),
            "Recognition model has no character dictionary");
  EXPECT_NE(message([] { NativeTextObserver o(model("absent.onnx")); }), "no error");

  // A class count that disagrees with the dictionary does not stop construction; the error appears
  // once an output is there to compare.
  NativeTextObserver extra(model("ctc_extra_class.onnx"));
  EXPECT_EQ(message([&] { extra.recognize({paper(200, 48)}); }), "Unexpected CTC output shape or dictionary");

  NativeTextObserver observer(model("bookscan_ctc.onnx"));
  // The vector's 501 images share one pixel buffer, so this limit is tested without much memory.
  EXPECT_EQ(message([&] { observer.recognize(std::vector<cv::Mat>(501, paper(100, 48))); }), "Too many text row images");
  EXPECT_EQ(message([&] { observer.recognize({paper(100, 48), cv::Mat()}); }), "Invalid text row image");
  EXPECT_EQ(message([&] { observer.recognize({cv::Mat(48, 100, CV_8UC1, cv::Scalar(9))}); }), "Invalid text row image");
  // The aspect ratio is 3000 / 4 = 750, which would need 36000 columns, beyond what
  // recognitionBatchWidth accepts.
  EXPECT_EQ(message([&] { observer.recognize({cv::Mat(4, 3000, CV_8UC3, cv::Scalar(9))}); }),
            "Recognition row exceeds width limit");
  EXPECT_EQ(observer.inferenceSeconds(), 0.0);

  // A cancelled run stops at the first batch and leaves no time behind.
  observer.recognize({paper(200, 48)});
  EXPECT_GT(observer.inferenceSeconds(), 0.0);
  const unsigned char cancelled = 1;
  varnel::bookscan::Control control;
  // The control holds a pointer to the flag, so the flag is declared first and outlives both the
  // control and the scope that installs it.
  control.cancelFlag = &cancelled;
  varnel::bookscan::ScopedControl scope(control);
  EXPECT_ANY_THROW(observer.recognize({paper(200, 48)}));
  EXPECT_EQ(observer.inferenceSeconds(), 0.0);
  EXPECT_EQ(observer.batches().size(), 1u);
}
