// PDF and multipage TIFF of 20 camera photos (4000 x 3000 JPEG, as a phone or
// document camera delivers them) on one core, against the tools that mark the
// floor of each format: img2pdf (wraps the JPEG bytes) and tiffcp (libtiff's
// own copy with JPEG or LZW compression from uncompressed pages). Each
// benchmark reports the file size; compare time and size pairwise.

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sched.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "common/image.h"
#include "folica/folica.h"
#include "support/photo_scenes.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPages = 20;

// Pins every thread of this process (and the tools it starts) to one CPU.
class OneCore {
 public:
  OneCore() {
    CPU_ZERO(&saved_);
    sched_getaffinity(0, sizeof saved_, &saved_);
    int cpu = 0;
    while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &saved_)) ++cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    apply(one);
  }
  ~OneCore() { apply(saved_); }

 private:
  static void apply(const cpu_set_t& set) {
    for (const auto& task : fs::directory_iterator("/proc/self/task"))
      sched_setaffinity(std::stoi(task.path().filename().string()), sizeof set, &set);
  }
  cpu_set_t saved_;
};

struct Corpus {
  fs::path dir;
  std::vector<std::vector<uint8_t>> jpegs;  // quality 85, as the camera wrote them
  std::vector<std::string> jpegFiles;
  std::vector<cv::Mat> pixels;              // the decoded photos (BGR)
  std::vector<std::string> rawTiffs;        // uncompressed single-page TIFFs for tiffcp
};

const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus out;
    out.dir = fs::temp_directory_path() / ("folica-bench-pages-" + std::to_string(getpid()));
    fs::create_directories(out.dir);
    // Four photographs of different pages and desks; each appears five
    // times, turned and lit differently, so that no two pages share bytes.
    const photo::Desk desks[] = {photo::Desk::LightWood, photo::Desk::DarkWood, photo::Desk::DarkFabric,
                                 photo::Desk::ClutteredEdge};
    const photo::Content contents[] = {photo::Content::Letter, photo::Content::TintedTable, photo::Content::Notepad,
                                       photo::Content::Receipt};
    std::vector<cv::Mat> bases;
    for (int b = 0; b < 4; ++b) {
      const photo::Quad quad = photo::outline({2000, 1500}, 2100, 2800, static_cast<float>(b * 2 - 3), 0.03f);
      bases.push_back(photo::photograph({4000, 3000}, desks[b], contents[b], quad, 100 + b).image);
    }
    for (int i = 0; i < kPages; ++i) {
      cv::Mat page;
      cv::flip(bases[i % 4], page, (i / 4) % 3 - 1);
      page.convertTo(page, -1, 1.0 - 0.02 * (i / 4), 2.0 * (i / 4));
      std::vector<uint8_t> jpeg;
      cv::imencode(".jpg", page, jpeg, {cv::IMWRITE_JPEG_QUALITY, 85});
      const std::string file = (out.dir / ("page_" + std::to_string(100 + i) + ".jpg")).string();
      FILE* f = std::fopen(file.c_str(), "wb");
      std::fwrite(jpeg.data(), 1, jpeg.size(), f);
      std::fclose(f);
      out.pixels.push_back(cv::imdecode(jpeg, cv::IMREAD_COLOR));
      const std::string raw = (out.dir / ("raw_" + std::to_string(100 + i) + ".tif")).string();
      cv::imwrite(raw, out.pixels.back(), {cv::IMWRITE_TIFF_COMPRESSION, 1});
      out.jpegs.push_back(std::move(jpeg));
      out.jpegFiles.push_back(file);
      out.rawTiffs.push_back(raw);
    }
    std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("folica-bench-pages-" + std::to_string(getpid()))); });
    return out;
  }();
  return c;
}

std::string joined(const std::vector<std::string>& files) {
  std::string s;
  for (const auto& f : files) s += " " + f;
  return s;
}

void report(benchmark::State& state, const std::string& file) {
  std::error_code ec;
  state.counters["MB"] = static_cast<double>(fs::file_size(file, ec)) / 1e6;
}

std::vector<folica::ImagePtr> wrappedPixels() {
  std::vector<folica::ImagePtr> images;
  for (const cv::Mat& m : corpus().pixels) images.emplace_back(folica::wrapImage(m, FOLICA_PIXEL_BGR));
  return images;
}

void BM_Pdf20Photos_LibraryJpegPages(benchmark::State& state) {
  const Corpus& c = corpus();
  const std::string out = (c.dir / "library.pdf").string();
  const folica_pdf_config config = folica_create_default_pdf_config();
  OneCore pin;
  for (auto _ : state) {
    folica_pdf_writer* writer = nullptr;
    int code = folica_pdf_begin(out.c_str(), &config, nullptr, nullptr, &writer);
    for (int i = 0; i < kPages && code == 0; ++i) {
      folica_page page{};
      page.jpeg_data = c.jpegs[i].data();
      page.jpeg_size = static_cast<int64_t>(c.jpegs[i].size());
      code = folica_pdf_add_page(writer, &page);
    }
    if (code == 0) code = folica_pdf_finish(writer);
    else folica_pdf_discard(writer);
    if (code != 0) state.SkipWithError("library PDF failed");
  }
  report(state, out);
}
BENCHMARK(BM_Pdf20Photos_LibraryJpegPages)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Pdf20Photos_Img2pdf(benchmark::State& state) {
  const Corpus& c = corpus();
  const std::string out = (c.dir / "img2pdf.pdf").string();
  const std::string command = "img2pdf" + joined(c.jpegFiles) + " -o " + out;
  OneCore pin;
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("img2pdf failed");
  report(state, out);
}
BENCHMARK(BM_Pdf20Photos_Img2pdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Tiff20Photos_LibraryJpegPagesKept(benchmark::State& state) {
  const Corpus& c = corpus();
  const std::string out = (c.dir / "library-jpeg-kept.tif").string();
  std::vector<folica_page> pages(kPages);
  for (int i = 0; i < kPages; ++i) {
    pages[i].jpeg_data = c.jpegs[i].data();
    pages[i].jpeg_size = static_cast<int64_t>(c.jpegs[i].size());
    pages[i].jpeg_quality = 85;
  }
  OneCore pin;
  for (auto _ : state)
    if (folica_export_tiff_pages(pages.data(), kPages, out.c_str(), FOLICA_TIFF_JPEG) != 0)
      state.SkipWithError("library TIFF failed");
  report(state, out);
}
BENCHMARK(BM_Tiff20Photos_LibraryJpegPagesKept)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void libraryTiffOfPixels(benchmark::State& state, folica_tiff_compression compression, const char* name) {
  const Corpus& c = corpus();
  const std::string out = (c.dir / name).string();
  const auto images = wrappedPixels();
  std::vector<const folica_image*> list;
  for (const auto& i : images) list.push_back(i.get());
  OneCore pin;
  for (auto _ : state)
    if (folica_export_multipage_tiff(list.data(), kPages, out.c_str(), compression) != 0)
      state.SkipWithError("library TIFF failed");
  report(state, out);
}

void tiffcpOfPixels(benchmark::State& state, const char* compression, const char* name) {
  const Corpus& c = corpus();
  const std::string out = (c.dir / name).string();
  const std::string command = std::string("tiffcp -c ") + compression + joined(c.rawTiffs) + " " + out;
  OneCore pin;
  for (auto _ : state) {
    fs::remove(out);
    if (std::system(command.c_str()) != 0) state.SkipWithError("tiffcp failed");
  }
  report(state, out);
}

void BM_Tiff20Photos_LibraryJpegFromPixels(benchmark::State& state) {
  libraryTiffOfPixels(state, FOLICA_TIFF_JPEG, "library-jpeg.tif");
}
BENCHMARK(BM_Tiff20Photos_LibraryJpegFromPixels)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Tiff20Photos_TiffcpJpeg(benchmark::State& state) { tiffcpOfPixels(state, "jpeg:85 -r 16", "tiffcp-jpeg.tif"); }
BENCHMARK(BM_Tiff20Photos_TiffcpJpeg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Tiff20Photos_LibraryLzwFromPixels(benchmark::State& state) {
  libraryTiffOfPixels(state, FOLICA_TIFF_LZW, "library-lzw.tif");
}
BENCHMARK(BM_Tiff20Photos_LibraryLzwFromPixels)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Tiff20Photos_TiffcpLzw(benchmark::State& state) { tiffcpOfPixels(state, "lzw", "tiffcp-lzw.tif"); }
BENCHMARK(BM_Tiff20Photos_TiffcpLzw)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
