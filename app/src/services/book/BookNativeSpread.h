#pragma once

// The native two-page run behind the book-scan service's engine seam: what
// the run is asked for and how its outputs are read back, one call per
// output as the library's flat interface hands them out. The library's own
// implementation lives in BookScanService.cpp; tests script the outputs.

#include "folica/folica_bookscan.h"
#include "varnel/bookscan/bookscan_spread.h"

#include <QImage>
#include <QPolygonF>

#include <opencv2/core.hpp>

#include <cstddef>
#include <string>
#include <vector>

struct BookNativeRequest {
    std::string modelDirectory;
    std::string textModelPath;
    // Empty: no stamp detection (and, for the finger run, refused by the library).
    std::string stampModelPath;
    // Not empty: the finger-removal variant of the run.
    std::string fingerModelDirectory;
    int binaryScale = 0;
    const varnel::bookscan::detail::PictureOptions* pictures = nullptr;
};

// The outputs of one successful run; destroying it releases them.
class BookNativeSpread {
public:
    virtual ~BookNativeSpread() = default;
    virtual zv_bookscan_detection detection() const = 0;
    virtual zv_bookscan_page_info pageInfo(int page) const = 0;
    // Kinds: 0 page (RGB888), 1 tone (Grayscale8), 2 bilevel (Mono), 3
    // coverage (Grayscale8). A null image when the kind cannot be fetched.
    virtual QImage image(int page, zv_bookscan_image_kind kind) const = 0;
    // Kinds 0 outline, 1-4 the top, right, bottom, left edges, 5 the spine.
    virtual QPolygonF curve(int page, folica_bookscan_curve kind) const = 0;
    // `column` receives the page column where the outer-paper strip starts.
    virtual bool outerPaperCells(int page, cv::Mat& cells, int& column) const = 0;
    virtual bool pictureSupport(int page, cv::Mat& support,
                                std::vector<std::vector<cv::Point2f>>& regions) const = 0;
    virtual bool stampSupport(int page, varnel::bookscan::detail::StampDetection& stamps) const = 0;
    // Length of the JSON text plus one; copied only when `size` suffices.
    virtual size_t fingerDiagnostics(char* out, size_t size) const = 0;
};
