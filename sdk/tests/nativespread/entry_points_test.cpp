#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bookscan/tone/stamp_detector.h"
#include "common/image.h"
#include "folica/folica_bookscan.h"
#include "folica/folica_effects.h"
#include "folica/folica_image.h"
#include "spread_fixture.h"

namespace {

// A model folder as the application installs it: page detector, recogniser
// and a stamp detector (one that finds nothing); no dewarping model.
struct ModelFolder {
  std::filesystem::path path;
  ModelFolder() {
    path = std::filesystem::temp_directory_path() / ("nativespread_models_" + std::to_string(::getpid()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    std::filesystem::copy_file(std::filesystem::path(DETECTOR_MODEL_DIR) / "detector.onnx", path / "detector.onnx");
    std::filesystem::copy_file(spread_fixture::recognizerModel(), path / "bookscan_ctc.onnx");
    std::filesystem::copy_file(std::filesystem::path(STAMP_MODEL_DIR) / "nothing.onnx", path / "seal_detector.onnx");
    varnel::bookscan::detail::setExpectedStampModelSize(0);
  }
  ~ModelFolder() { std::filesystem::remove_all(path); }
};

struct Released {
  folica_bookscan_result* result = nullptr;
  ~Released() { folica_bookscan_release(result); }
};

struct Photo {
  book_spread::Spread spread;
  folica::ImagePtr image;
  explicit Photo(const spread_fixture::PrintOptions& print)
      : spread(spread_fixture::hanziSpread({2400, 1800}, print)),
        image(folica::wrapImage(spread.image, FOLICA_PIXEL_BGR)) {}
};

const Photo& textPhoto() {
  static const Photo photo(spread_fixture::PrintOptions{});
  return photo;
}

int process(const Photo& photo, const ModelFolder& models, int mode, Released& r) {
  const std::string folder = models.path.string();
  const folica_bookscan_options options{32, mode, 0, 0, folder.c_str(), nullptr};
  return folica_bookscan_process(photo.image.get(), &options, &r.result);
}

}  // namespace

TEST(NativeEntryPoints, EveryRenderModeGivesTwoPages) {
  ModelFolder models;
  const folica_pixel_format formats[] = {FOLICA_PIXEL_BGR, FOLICA_PIXEL_GRAY8, FOLICA_PIXEL_MONO1, FOLICA_PIXEL_MONO1};
  for (int mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    Released r;
    ASSERT_EQ(process(textPhoto(), models, mode, r), 0);
    int count = 0;
    ASSERT_EQ(folica_bookscan_get_page_count(r.result, &count), 0);
    ASSERT_EQ(count, 2);
    for (int p = 0; p < 2; ++p) {
      folica_bookscan_page_info info{};
      ASSERT_EQ(folica_bookscan_get_page_info(r.result, p, &info), 0);
      EXPECT_EQ(info.status, 0) << (info.message != nullptr ? info.message : "");
      folica_image* image = nullptr;
      ASSERT_EQ(folica_bookscan_get_page_image(r.result, p, &image), 0);
      EXPECT_EQ(image->format, formats[mode]);
      EXPECT_EQ(image->width, info.pixelWidth);
      EXPECT_GT(image->width, 500);
      if (mode == 1) {
        // The tone page shows the drawn rows, straight.
        const cv::Mat tone(image->height, image->width, CV_8U, image->data, static_cast<size_t>(image->stride));
        const spread_fixture::RowStraightness rows = spread_fixture::measureRows(tone, cv::Mat());
        EXPECT_GT(rows.rows, 8);
        EXPECT_LE(rows.worstBow, 0.15 * rows.em);
      }
      folica_image_release(image);
    }
  }
}

TEST(NativeEntryPoints, AFailingPageAndACancelKeepTheirCodes) {
  ModelFolder models;
  {
    // The left page carries no print: it alone is unavailable.
    const Photo blankLeft(spread_fixture::PrintOptions{false, true, false});
    Released r;
    ASSERT_EQ(process(blankLeft, models, 0, r), 0);
    folica_bookscan_page_info info{};
    ASSERT_EQ(folica_bookscan_get_page_info(r.result, 0, &info), 0);
    EXPECT_EQ(info.status, -403);
    folica_image* image = nullptr;
    EXPECT_EQ(folica_bookscan_get_page_image(r.result, 0, &image), -403);
    ASSERT_EQ(folica_bookscan_get_page_info(r.result, 1, &info), 0);
    EXPECT_EQ(info.status, 0);
  }
  {
    struct Cancel {
      unsigned char flag = 0;
    } cancel;
    zv_bookscan_set_control(
        &cancel.flag, 0,
        [](const char* name, void* user) {
          if (std::string(name) == "glyph-grid") static_cast<Cancel*>(user)->flag = 1;
        },
        &cancel);
    Released r;
    EXPECT_EQ(process(textPhoto(), models, 2, r), -404);
    EXPECT_EQ(r.result, nullptr);
    zv_bookscan_clear_control();
  }
  {
    // Without the recogniser the call reports the missing model.
    std::filesystem::remove(models.path / "bookscan_ctc.onnx");
    Released r;
    EXPECT_EQ(process(textPhoto(), models, 0, r), -402);
  }
}
