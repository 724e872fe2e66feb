#pragma once

#include <QImage>
#include <QJsonObject>
#include <QLineF>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <QElapsedTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct folica_image;
struct BookNativeRequest;
namespace cv {
class Mat;
}
class BookNativeSpread;

namespace varnel::bookscan {
struct DetectionResult;
struct ProcessResult;
struct PipelineConfig;
enum class Layout : int32_t;
}

// Engine calls the service makes, behind one seam so tests can script what
// the engine returns. The default adapter builds real BookPipeline objects.
class BookEngineAdapter {
public:
    virtual ~BookEngineAdapter() = default;
    // Runs one pipeline built (and cached by the caller) from `config`;
    // with `singlePageSide`, of a spread only the page kept for that side is
    // flattened (BookPipeline::process).
    virtual varnel::bookscan::ProcessResult process(const varnel::bookscan::PipelineConfig& config, int slot,
                                                    const QImage& photo, varnel::bookscan::Layout layout,
                                                    const varnel::bookscan::DetectionResult* geometry,
                                                    std::optional<int> singlePageSide)
        = 0;
    // Page detection of the pipeline of `slot` (built from `config` on first
    // use) on a BGR photo.
    virtual varnel::bookscan::DetectionResult detect(const varnel::bookscan::PipelineConfig& config, int slot,
                                                     const cv::Mat& bgr, varnel::bookscan::Layout layout)
        = 0;
    // The same pipeline's check of an automatic gutter on the full photo;
    // false with `reason` set rejects the gutter.
    virtual bool preflightAutomaticGutter(const varnel::bookscan::PipelineConfig& config, int slot,
                                          const cv::Mat& bgr, varnel::bookscan::DetectionResult& detection,
                                          std::string& reason)
        = 0;
    // Drops every cached pipeline (the model folder changed).
    virtual void reset() = 0;
    // Runs the native two-page pipeline on a library image. Returns 0 with
    // `out` set, or the library's failure code with its text in `error`. The
    // default runs the library itself.
    virtual int processNative(const folica_image* image, const BookNativeRequest& request,
                              std::unique_ptr<BookNativeSpread>& out, std::string& error);
};

class BookScanService : public QObject {
    Q_OBJECT
public:
    enum PageLayout { Automatic = 0, SinglePage = 1, TwoPageSpread = 2, MainPage = 3 };

    // How an automatic two-page capture and an illustrated capture flatten
    // their pages. Native: the spread engine with the text-row recogniser
    // (text observations, glyph geometry, page surface fit), which needs
    // bookscan_ctc.onnx in the model folder and otherwise gives way to the
    // classical route. Classical: detection, page split, boundary grid
    // refined by the text lines, cleanup; no model needed.
    enum class Route { Classical, Native };
    // Measured on real photographs of books and on drawn 12 MP spreads, the
    // classical route gives pages where the native one gives none (it needs
    // two pages, reads Chinese body text only, and its row audits refuse
    // large photographs), so it stays the default even with the recogniser
    // installed.
    static constexpr Route kDefaultRoute = Route::Classical;

    struct PageSplitResult {
        int pageCount = 1;
        bool valid = false;
        QLineF spineLine;
        QRectF auxiliaryRect;
        QRectF bounds;
        QSize sourceSize;
        QList<QPolygonF> automaticPictureRegions;
        QList<QPolygonF> pictureRegions;
        bool pictureRegionsKnown = false;
        bool pictureRegionsManual = false;
        QPolygonF outlines[2];
        QPolygonF spine;
        QPolygonF quads[2];
        QList<QPolygonF> boundaries[2];
        QPolygonF analysisInnerBoundaries[2];
        int analysisInnerEdges[2] = {-1, -1};
        QSize outputSizes[2];
        bool needsReview = true;
        bool partial = false;
        bool experimentalPartition = false;
        bool partitionCandidate = false;
        bool boundaryRisk = false;
        QString partitionReason;
        QString method;
        QString message;
    };

    // Which page of a spread to keep when one page is wanted.
    struct SinglePageChoice {
        int page = -1; // page index, -1 none
        int side = -1; // 0 left, 1 right, -1 none
        QString reason = QStringLiteral("invalid-geometry");
        double leftScore = 0.0;
        double rightScore = 0.0;
    };

    struct PageCorrectionInfo {
        bool applied = false;
        bool alignedRows = false;
        int textRows = 0;
        int validationRows = 0;
        QString reason;
        bool localApplied = false;
        int localCorrectedRows = 0;
        int localProtectedShortRows = 0;
        int localWithheldPoints = 0;
        QString localValidationMode;
    };

    struct BookProcessResult {
        struct PageQuality {
            bool boundaryConstrained = false;
            bool contentRisk = false;
            double invalidFraction = 0.0;
            double sourceContentLossFraction = 0.0;
            double minJacobian = 0.0;
            double priorWeight = 0.0;
            QString message;
        };
        QJsonObject fingerRemoval;
        int selectedPageIndex = -1;
        int selectedPageSide = -1;
        bool automaticProcessingRequested = false;
        QList<QImage> pages;
        QList<QImage> tonePages;
        QList<QImage> bilevelPages;
        bool nativePipeline = false;
        QList<QImage> coverageMaps;
        QList<QImage> pictureSupport;
        QList<QImage> outerPaperCells;
        QList<QImage> stampSupport;
        QList<QJsonObject> stampReports;
        QList<QImage> creaseMasks;
        QList<QByteArray> gridDocuments;
        QList<PageQuality> qualities;
        QList<QJsonObject> effectReports;
        PageSplitResult geometry;
        bool success = false;
        bool usedFallback = false;
        bool usedNeuralDewarp = false;
        bool usedTextRefinement = false;
        QList<PageCorrectionInfo> corrections;
        QString message;
        double elapsedMs = 0.0;
        // Which route produced the pages of an automatic two-page or an
        // illustrated capture; empty for the native route and the other
        // captures. "classical" when the classical route was chosen,
        // "classical-native-models-unavailable" when the native route was
        // chosen but its recogniser is missing and the classical one stood in.
        QString processingRoute;
    };

    struct DewarpConfig {};

    // Installs the engine's processing control (cancel flag, deadline, stage
    // reports) for one run on the calling thread.
    class ProcessingScope {
    public:
        ProcessingScope(BookScanService* service, int timeoutMs);
        ~ProcessingScope();
        ProcessingScope(const ProcessingScope&) = delete;
        ProcessingScope& operator=(const ProcessingScope&) = delete;
        bool installed = false;
        BookScanService* service = nullptr;
        QElapsedTimer timer;
    };

    explicit BookScanService(QObject* parent = nullptr);
    // Takes ownership of `engine` (tests script engine results with it).
    BookScanService(std::unique_ptr<BookEngineAdapter> engine, QObject* parent = nullptr);
    ~BookScanService() override;

    bool isAvailable() const { return true; }
    bool nativePipelineAvailable() const { return true; }
    bool experimentalPartitionEnabled() const;
    QString modelDirectory() const;
    void setModelDirectory(const QString& directory);
    // kDefaultRoute unless VARNEL_BOOKSCAN_ROUTE was "native" or "classical"
    // when the service was made.
    Route route() const;
    void setRoute(Route route);
    void requestProcessingCancellation();
    void resetProcessingCancellation();

    // `singlePageSide` (-1 automatic, 0 left, 1 right): the capture keeps
    // only that page of a spread, so the facing page is not flattened; it
    // stays in the result as its plain crop.
    BookProcessResult processBook(const QImage& photo, PageLayout layout, const PageSplitResult* confirmedGeometry,
                                  std::optional<int> singlePageSide = std::nullopt);
    BookProcessResult processBookAutomatically(const QImage& photo, PageLayout layout, bool bilevel8,
                                               bool preserveStamps, bool removeFingers,
                                               std::optional<int> singlePageSide = std::nullopt);
    BookProcessResult processIllustratedBook(const QImage& photo, const PageSplitResult& geometry, bool bilevel8,
                                             bool preserveStamps, bool removeFingers);
    BookProcessResult previewBook(const QImage& photo, const PageSplitResult& geometry, int maximumOutputSize);
    QImage dewarpPage(const QImage& page, const DewarpConfig& config);

    // Pages, spine and pictures of a photo. A preview detection uses the
    // smaller preview pipelines, checks pictures only when the outlines look
    // suspicious and skips the full-photo gutter check.
    PageSplitResult detectPages(const QImage& photo, PageLayout layout, bool preview);
    PageSplitResult splitPages(const QImage& photo, PageLayout layout) { return detectPages(photo, layout, false); }
    // A geometry saved with an earlier run of `photo`, fitted to it again.
    // Takes no lock: it uses only static engine functions.
    PageSplitResult prepareGeometry(const QImage& photo, const PageSplitResult& saved, bool refinePictures) const;
    // Fills the picture members of a geometry that does not know them yet.
    void detectPictureRegions(const QImage& photo, PageSplitResult& geometry);
    // The engine's page choice for `requestedSide` (-1 automatic, 0 left, 1 right).
    static SinglePageChoice selectSinglePage(const PageSplitResult& geometry, int requestedSide);
    // One page cut out by a perspective warp of its corner quad; null when
    // the geometry does not fit the photo or lacks the page.
    QImage extractLeftPage(const QImage& photo, const PageSplitResult& geometry) const;
    QImage extractRightPage(const QImage& photo, const PageSplitResult& geometry) const;
    QImage extractMainPage(const QImage& photo, const PageSplitResult& geometry) const;
    static bool isPageBlank(const QImage& image);

    // Progress text for an engine stage name.
    static QString stageText(const QString& stage);
    // User message of a pipeline run.
    static QString pipelineMessage(const varnel::bookscan::ProcessResult& result, const PageSplitResult& geometry);

    // Geometry conversions between the application and the engine.
    static PageSplitResult toQtGeometry(const varnel::bookscan::DetectionResult& detection);
    static varnel::bookscan::DetectionResult fromQtGeometry(const PageSplitResult& geometry);

signals:
    void processingProgress(const QString& message);

private:
    struct NativeState;
    BookProcessResult processBookInternal(const QImage& photo, PageLayout layout, const PageSplitResult* geometry,
                                          int outputSizeLimit, bool automatic, bool bilevel8, bool preserveStamps,
                                          bool removeFingers, std::optional<int> singlePageSide = std::nullopt);
    BookProcessResult runPipeline(const QImage& photo, PageLayout layout, const PageSplitResult* geometry,
                                  int outputSizeLimit, bool automatic, std::optional<int> singlePageSide);
    BookProcessResult processAcceptedNative(const QImage& photo, bool bilevel8, bool preserveStamps,
                                            const PageSplitResult* geometry, bool removeFingers,
                                            bool* modelsMissing);
    static void stageCallback(const char* name, void* user);
    static QImage extractQuad(const QImage& photo, const PageSplitResult& geometry, int page);

    NativeState* m_state;
};

Q_DECLARE_METATYPE(BookScanService::PageSplitResult)

namespace bookscan_detail {
// Engine curves (float or double points) as polygons, point for point.
template <typename P> QPolygonF toPolygon(const std::vector<P>& points)
{
    QPolygonF out;
    out.reserve(qsizetype(points.size()));
    for (const auto& p : points)
        out.append(QPointF(p.x, p.y));
    return out;
}
} // namespace bookscan_detail
