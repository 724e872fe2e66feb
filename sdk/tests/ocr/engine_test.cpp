#include <algorithm>
#include <set>
#include <vector>

#include "folica/folica.h"
#include "ocr/ocr_engine.h"
#include "ocr_fixture.h"
#include "support/log_capture.h"

namespace {

using namespace folica_test;

using EngineSearch = OcrTest;

TEST_F(EngineSearch, ListsOnlyUsableModelFiles) {
  TempDir dir;
  const auto folder = dir.path() / "fo_data" / "tessdata";
  linkModel(folder, "eng");
  linkModel(folder, "chi_sim");
  linkModel(folder, "osd");
  writeFile(folder / "chi_sim_vert.traineddata", "x");
  writeFile(folder / "fra.traineddata", "");            // empty: not a model
  writeFile(folder / "bad code.traineddata", "x");      // blank in the code
  writeFile(folder / "x.y.traineddata", "x");          // dot in the code
  writeFile(folder / ".traineddata", "x");              // empty code
  writeFile(folder / "deu.traineddata.bak", "x");
  EXPECT_EQ(folica::availableModelCodes(folder.string()),
            (std::vector<std::string>{"chi_sim", "chi_sim_vert", "eng"}));
  EXPECT_TRUE(folica::availableModelCodes((dir.path() / "missing").string()).empty());
  EXPECT_TRUE(folica::availableModelCodes("").empty());

  folica::setDataDirectory(dir.path().string());
  folica::TesseractEngine engine;
  ASSERT_TRUE(engine.initialize());
  EXPECT_EQ(engine.dataPath(), folder.string());
  EXPECT_EQ(engine.getSupportedLanguages(), (std::vector<std::string>{"ChinesePRC", "English", "chi_sim_vert"}));
}

TEST_F(EngineSearch, HostFolderIsTheOnlyPlaceSearchedWhenSet) {
  TempDir host;
  setenv("TESSDATA_PREFIX", kTessdata.c_str(), 1);
  folica::setDataDirectory(host.path().string());
  LogCapture log;
  EXPECT_EQ(folica_is_ocr_available(), 0);
  EXPECT_TRUE(log.contains("[tesseract_initialize] resources=0 datapath= (models load on demand)"));
  int count = 7;
  EXPECT_EQ(folica_get_ocr_languages(&count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(log.contains("[folica_get_ocr_languages] engine not available"));

  // Models installed while the process runs are found by the next call.
  linkModel(host.path() / "fo_data" / "tessdata", "eng");
  log.clear();
  EXPECT_EQ(folica_is_ocr_available(), 1);
  EXPECT_TRUE(log.contains("[factory] retry initialize=1"));
  char** names = folica_get_ocr_languages(&count);
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(names[0], "English");
  folica_free_ocr_languages(names, count);

  // And removing them makes the engine unavailable at once.
  std::filesystem::remove(host.path() / "fo_data" / "tessdata" / "eng.traineddata");
  EXPECT_EQ(folica_is_ocr_available(), 0);
}

TEST_F(EngineSearch, EnvironmentThenPlatformFolderWithoutHostFolder) {
  TempDir prefix;
  linkModel(prefix.path(), "eng");
  setenv("TESSDATA_PREFIX", prefix.path().c_str(), 1);
  {
    folica::TesseractEngine engine;
    ASSERT_TRUE(engine.initialize());
    EXPECT_EQ(engine.dataPath(), prefix.path().string());
  }
  // A prefix without models falls through to the platform folder.
  TempDir empty;
  setenv("TESSDATA_PREFIX", empty.path().c_str(), 1);
  folica::TesseractEngine engine;
  ASSERT_TRUE(engine.initialize());
  EXPECT_EQ(engine.dataPath(), kTessdata);
}

TEST_F(EngineSearch, OrientationModelAloneIsNoLanguage) {
  TempDir host;
  linkModel(host.path() / "fo_data" / "tessdata", "osd");
  folica::setDataDirectory(host.path().string());
  EXPECT_EQ(folica_is_ocr_available(), 0);
  cv::Mat page(200, 200, CV_8UC1, cv::Scalar(255));
  auto image = imageOf(page);
  int degrees = -1;
  float confidence = -1;
  EXPECT_EQ(folica_ocr_detect_orientation(image.get(), &degrees, &confidence), -1);
  EXPECT_EQ(degrees, -1);
}

TEST_F(EngineSearch, ShutdownDropsTheEngineAndTheNextUseBuildsAnother) {
  folica::IOCREngine* first = folica::getOCREngine();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isAvailable());
  EXPECT_EQ(folica::getOCREngine(), first);
  folica::shutdownOCREngine();
  folica::shutdownOCREngine();  // twice is harmless
  LogCapture log;
  ASSERT_NE(folica::getOCREngine(), nullptr);
  EXPECT_TRUE(log.contains("[factory] using TesseractEngine"));
  log.clear();
  folica_uninitialize();
  ASSERT_NE(folica::getOCREngine(), nullptr);
  EXPECT_TRUE(log.contains("[factory] using TesseractEngine")) << "stopping the library drops the engine";
}

using LanguageSets = OcrTest;

TEST_F(LanguageSets, RequestsResolveToOneLoadedSet) {
  TempDir host;
  const auto folder = host.path() / "fo_data" / "tessdata";
  linkModel(folder, "eng");
  linkModel(folder, "chi_sim");
  linkModel(folder, "osd");
  writeFile(folder / "fra.traineddata", "");
  folica::setDataDirectory(host.path().string());
  folica::TesseractEngine engine;
  ASSERT_TRUE(engine.initialize());

  // All of these name the same set; it is loaded once.
  for (const char* request : {"English+ChinesePRC", "eng,chi_sim", " eng + chi_sim ", "\teng\r\n,ChinesePRC",
                              "eng+chi_sim+eng"}) {
    EXPECT_TRUE(engine.ensureLanguage(request)) << request;
    EXPECT_EQ(engine.currentLanguage(), "eng+chi_sim") << request;
  }
  EXPECT_EQ(engine.languageLoads(), 1);
  EXPECT_EQ(engine.pageSegMode(), 3);

  struct Refused {
    const char* request;
    const char* why;
  } refused[] = {
      {"", "empty"},
      {"eng+", "trailing separator"},
      {"eng,", "trailing comma"},
      {"+eng", "leading separator"},
      {"eng++chi_sim", "two separators"},
      {"eng+ +chi_sim", "blank piece"},
      {"xyz", "not installed"},
      {"fra", "empty model file"},
      {"osd", "orientation model"},
      {"../tessdata/eng", "path characters"},
      {"eng/../eng", "path characters"},
      {"/usr/share/tesseract-ocr/5/tessdata/eng", "absolute path"},
      {"eng.traineddata", "file name"},
      {"Klingon", "unknown display name"},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(engine.ensureLanguage(r.request)) << r.why;
    EXPECT_EQ(engine.currentLanguage(), "eng+chi_sim") << "a refused request changed the set: " << r.why;
  }
  EXPECT_EQ(engine.languageLoads(), 1);

  EXPECT_TRUE(engine.ensureLanguage("eng+eng"));
  EXPECT_EQ(engine.currentLanguage(), "eng");
  EXPECT_EQ(engine.languageLoads(), 2);
}

TEST(LanguageNames, TableAndReverseLookup) {
  const auto& map = folica::getTessToDisplayNameMap();
  EXPECT_EQ(map.size(), 115u);
  std::set<std::string> names;
  for (const auto& [code, name] : map) names.insert(name);
  EXPECT_EQ(names.size(), map.size()) << "display names must be unique";
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"ChinesePRC", "chi_sim"}, {"SerbianLatin", "srp_latn"}, {"English", "eng"},
               {"english", "english"},     {"eng", "eng"},               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(folica::displayNameToTessCode(c.in), c.out) << c.in;
}

TEST(ImageLayout, ResolvesFormatsAndRefusesBadBuffers) {
  std::vector<uint8_t> pixels(64 * 10 * 4, 0);
  struct Case {
    int format, channels, stride, dataSize, width;
    bool ok;
    int resolved, bpp, resolvedStride;
  } cases[] = {
      {0, 4, 0, 0, 10, true, FOLICA_PIXEL_BGRA, 4, 40},
      {0, 0, 0, 0, 10, true, FOLICA_PIXEL_BGR, 3, 30},
      {0, 1, 16, 0, 10, true, FOLICA_PIXEL_GRAY8, 1, 16},
      {0, 2, 0, 0, 10, false, 0, 0, 0},
      {FOLICA_PIXEL_RGB, 0, 30, 300, 10, true, FOLICA_PIXEL_RGB, 3, 30},
      {FOLICA_PIXEL_RGB, 4, 30, 0, 10, false, 0, 0, 0},    // channel count does not match
      {FOLICA_PIXEL_BGRA, 4, 39, 0, 10, false, 0, 0, 0},   // stride below a row
      {FOLICA_PIXEL_BGRA, 4, 40, 399, 10, false, 0, 0, 0}, // data size short of the span
      {FOLICA_PIXEL_MONO1, 0, 2, 0, 10, false, 0, 0, 0},
      {7, 1, 10, 0, 10, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    folica_image image;
    image.data = pixels.data();
    image.width = c.width;
    image.height = 10;
    image.channels = c.channels;
    image.stride = c.stride;
    image.data_size = c.dataSize;
    image.format = c.format;
    folica::ImageLayout layout;
    ASSERT_EQ(folica::imageLayout(&image, layout), c.ok) << c.format << "/" << c.channels << "/" << c.stride;
    if (!c.ok) continue;
    EXPECT_EQ(layout.format, c.resolved);
    EXPECT_EQ(layout.bytesPerPixel, c.bpp);
    EXPECT_EQ(layout.stride, c.resolvedStride);
  }
  folica::ImageLayout unused;
  EXPECT_FALSE(folica::imageLayout(nullptr, unused));
}

}  // namespace
