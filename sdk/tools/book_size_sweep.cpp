// How steady a page's flattening is under small changes of the size it is
// saved at. The photo runs through the default Book capture (automatic
// layout, the page the single-page choice keeps); that page's geometry is
// then flattened again without models at each saved height given (its width
// kept in proportion), as a spread's page is when the facing page's framing
// sets the height both are saved at (a spread's page is flattened as the
// capture flattens one, sharing its saved height). Per height it prints the product's own
// numbers (the sheet fit's spans and row error, the base grid kept, the
// candidates after the text stages, the plain-crop floor) and saves the page
// as FOLDER/h<height>/<photo>.png for a ruler to read; the whole record goes
// to FOLDER/h<height>/<photo>.txt.
// Usage: book_size_sweep FOLDER PHOTO_FILE (HEIGHT | xSCALE)...
//   HEIGHT: a saved height in px; xSCALE (x0.99): the captured height times SCALE.
// Run it with OMP_THREAD_LIMIT=1 on a busy machine.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "bookscan/dewarp/uvdoc_dewarper.h"
#include "bookscan/surface/page_surface.h"
#include "support/devset.h"
#include "support/single_page_choice.h"

namespace fs = std::filesystem;
namespace bs = varnel::bookscan;

namespace {

std::string firstMatch(const std::string& text, const std::regex& pattern) {
  std::smatch m;
  return std::regex_search(text, m, pattern) ? m[1].str() : std::string("-");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s FOLDER PHOTO_FILE (HEIGHT | xSCALE)...\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1], file = argv[2];
  const cv::Mat image = cv::imread(file, cv::IMREAD_COLOR);
  if (image.empty()) {
    std::fprintf(stderr, "unreadable: %s\n", file.c_str());
    return 1;
  }
  const std::string name = fs::path(file).stem().string();
  const bs::PipelineConfig config = devset::automaticCaptureConfig();
  bs::BookPipeline pipeline(config);
  const bs::ProcessResult captured = pipeline.process(image, bs::Layout::Automatic, nullptr);
  const int kept = captured.success ? devset::capturedPage(captured.detection, image.size()) : -1;
  if (kept < 0 || static_cast<size_t>(kept) >= captured.detection.pages.size()) {
    std::fprintf(stderr, "no page captured: %s\n", captured.message.c_str());
    return 1;
  }
  const bs::PageGeometry page = captured.detection.pages[static_cast<size_t>(kept)];
  const cv::Size base = page.outputSize;
  std::printf("%s: page %d of %zu, captured at %dx%d\n", name.c_str(), kept + 1, captured.detection.pages.size(),
              base.width, base.height);

  bs::UvDocConfig uvdoc;
  uvdoc.threads = config.threads;
  uvdoc.pixelBudget = config.pixelBudget;
  uvdoc.textRefinement = config.glyphWarmup;
  uvdoc.outputSizeLimit = config.outputSizeLimit;

  const std::regex sheet(R"(((?:loosely held |bent )?sheet fit(?: curled at its sides)?: \d+ spans, \d+ points, row error [0-9.]+ px flat -> [0-9.]+ px))");
  const std::regex baseGrid(R"(base grid=([^;]+))");
  const std::regex staged(R"(candidates after the text stages: ([^;]+; kept=[^;]+))");
  const std::regex floor(R"(page candidates by the (whole-\w+ bow) at the saved size \(\d+ ms\): )"
                         R"((flattened [-0-9.]+(?: \(\d+ rows?\))?, plain crop [-0-9.]+(?: \(\d+ rows?\))?))");
  const std::regex floorKept(R"(page candidates by the whole-\w+ bow at the saved size.*?; (kept=[a-z ]+))");
  const auto floorOf = [&](const std::string& note) {
    std::smatch m;
    if (!std::regex_search(note, m, floor)) return std::string("-");
    return m[1].str() + ": " + m[2].str() + " " + firstMatch(note, floorKept);
  };
  std::printf("height\tsize\tsheet fits\tbase grid\tafter the text stages\tfloor\n");
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    const int height = arg[0] == 'x' ? static_cast<int>(std::lround(base.height * std::stod(arg.substr(1))))
                                     : std::stoi(arg);
    bs::PageGeometry at = page;
    at.outputSize = {static_cast<int>(std::lround(base.width * static_cast<double>(height) / base.height)), height};
    // A spread's page is flattened as the capture flattens it, sharing its
    // saved height with the facing page.
    std::optional<bs::SharedHeightScope> shared;
    if (captured.detection.pages.size() == 2) shared.emplace();
    const bs::DewarpResult flat = bs::flattenPageSurface(image, at, uvdoc);
    const std::string out = folder + "/h" + std::to_string(height);
    fs::create_directories(out);
    if (!flat.image.empty()) cv::imwrite(out + "/" + name + ".png", flat.image);
    std::ofstream(out + "/" + name + ".txt") << flat.message << "\n" << flat.geometryNote << "\n";
    std::string fits;
    for (std::sregex_iterator it(flat.geometryNote.begin(), flat.geometryNote.end(), sheet), end; it != end; ++it)
      fits += (fits.empty() ? "" : " | ") + (*it)[1].str();
    std::printf("%d\t%dx%d\t%s\t%s\t%s\t%s\n", height, flat.image.cols, flat.image.rows, fits.c_str(),
                firstMatch(flat.geometryNote, baseGrid).c_str(), firstMatch(flat.geometryNote, staged).c_str(),
                floorOf(flat.geometryNote).c_str());
    std::fflush(stdout);
  }
  return 0;
}
