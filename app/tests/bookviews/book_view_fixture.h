#pragma once

// Book photos for the view tests: a spread drawn by the library tests' book
// renderer (textured desk, curled pages with text, crease, perspective, uneven
// light, noise, JPEG) and its page geometry taken from the drawing's truth.

#include "../../../sdk/tests/support/book_spread.h"

#include "services/book/BookScanService.h"

#include <QImage>
#include <QPolygonF>

#include <algorithm>
#include <array>

namespace bookviews {

inline QImage toQImage(const cv::Mat& bgr)
{
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return QImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888).copy();
}

inline QPolygonF edgeCurve(const cv::Point2f& from, const cv::Point2f& to, int samples = 9)
{
    QPolygonF curve;
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / (samples - 1);
        curve << QPointF(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    }
    return curve;
}

// Corners numbered by their place in the photo: top-left, top-right,
// bottom-right, bottom-left.
inline std::array<cv::Point2f, 4> photoOrder(const std::array<cv::Point2f, 4>& corners)
{
    std::array<cv::Point2f, 4> out{};
    auto pick = [&](auto score) {
        return *std::min_element(corners.begin(), corners.end(),
                                 [&](const cv::Point2f& a, const cv::Point2f& b) { return score(a) < score(b); });
    };
    out[0] = pick([](const cv::Point2f& p) { return p.x + p.y; });
    out[1] = pick([](const cv::Point2f& p) { return -p.x + p.y; });
    out[2] = pick([](const cv::Point2f& p) { return -p.x - p.y; });
    out[3] = pick([](const cv::Point2f& p) { return p.x - p.y; });
    return out;
}

// The drawn outline cut at the corners into its four edge curves (top,
// right, bottom, left), each running from corner i to corner i + 1; empty
// when the outline does not pass the corners in that order.
inline QList<QPolygonF> outlineCurves(std::vector<cv::Point2f> outline, const std::array<cv::Point2f, 4>& c)
{
    auto nearest = [&](const cv::Point2f& p) {
        size_t best = 0;
        for (size_t i = 1; i < outline.size(); ++i)
            if (cv::norm(outline[i] - p) < cv::norm(outline[best] - p))
                best = i;
        return best;
    };
    if (outline.size() < 8)
        return {};
    size_t at[4];
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 4; ++i)
            at[i] = nearest(c[size_t(i)]);
        const size_t n = outline.size();
        auto ahead = [&](size_t from, size_t to) { return (to + n - from) % n; };
        if (ahead(at[0], at[1]) < ahead(at[0], at[2]) && ahead(at[0], at[2]) < ahead(at[0], at[3]))
            break;
        if (pass == 1)
            return {};
        std::reverse(outline.begin(), outline.end());
    }
    QList<QPolygonF> curves;
    const size_t n = outline.size();
    for (int e = 0; e < 4; ++e) {
        QPolygonF curve;
        for (size_t i = at[e];; i = (i + 1) % n) {
            curve << QPointF(outline[i].x, outline[i].y);
            if (i == at[(e + 1) % 4])
                break;
        }
        curves << curve;
    }
    return curves;
}

struct BookPhoto {
    QImage photo;
    BookScanService::PageSplitResult geometry;
};

// The geometry of a drawn spread, page slots in the given order of the
// truth's pages, corners in photo order, and the spine-side edge of each page
// marked as its analysis inner edge.
inline BookScanService::PageSplitResult geometryFromTruth(const book_spread::Spread& s, const int slotPage[2])
{
    BookScanService::PageSplitResult g;
    g.pageCount = 2;
    g.valid = true;
    g.needsReview = false;
    g.method = QStringLiteral("classical");
    g.sourceSize = QSize(s.image.cols, s.image.rows);
    cv::Point2f gutterMid(0, 0);
    for (const cv::Point2f& p : s.truth.gutter)
        gutterMid += p;
    gutterMid *= 1.0f / float(std::max<size_t>(1, s.truth.gutter.size()));
    for (int slot = 0; slot < 2; ++slot) {
        const auto c = photoOrder(s.truth.corners.at(size_t(slotPage[slot])));
        QPolygonF quad;
        for (const cv::Point2f& p : c)
            quad << QPointF(p.x, p.y);
        g.quads[slot] = quad;
        g.outlines[slot] = quad;
        int inner = 0;
        double best = 1e18;
        const QList<QPolygonF> curves = outlineCurves(s.truth.outlines.at(size_t(slotPage[slot])), c);
        for (int e = 0; e < 4; ++e) {
            g.boundaries[slot].append(curves.size() == 4 ? curves.at(e)
                                                         : edgeCurve(c[size_t(e)], c[size_t((e + 1) % 4)]));
            const cv::Point2f mid = (c[size_t(e)] + c[size_t((e + 1) % 4)]) * 0.5f;
            const double d = cv::norm(mid - gutterMid);
            if (d < best) {
                best = d;
                inner = e;
            }
        }
        g.analysisInnerEdges[slot] = inner;
        g.analysisInnerBoundaries[slot] = g.boundaries[slot].at(inner);
        const QRectF box = quad.boundingRect();
        g.outputSizes[slot] = QSize(int(box.width()), int(box.height()));
    }
    for (const cv::Point2f& p : s.truth.gutter)
        g.spine << QPointF(p.x, p.y);
    return g;
}

// An upright spread, left page in slot 0 (inner edges 1 and 3).
inline BookPhoto uprightSpread(cv::Size size = {1600, 1200})
{
    book_spread::Options o;
    o.size = size;
    const book_spread::Spread s = book_spread::draw(o);
    const int order[2] = {0, 1};
    return {toQImage(s.image), geometryFromTruth(s, order)};
}

// A spread photographed with the book turned a quarter counter-clockwise: the
// left page lies below the spine, so its inner edge is its top edge (0) and
// the right page's is its bottom edge (2).
inline BookPhoto sidewaysSpread()
{
    book_spread::Options o;
    o.size = {1200, 1600};
    o.spreadWidth = 0.9;
    o.rotate90 = true;
    book_spread::Spread s = book_spread::draw(o);
    // Clockwise then twice more: a quarter turn counter-clockwise overall.
    cv::rotate(s.image, s.image, cv::ROTATE_180);
    const float w = float(s.image.cols), h = float(s.image.rows);
    const auto turn = [&](cv::Point2f& p) { p = cv::Point2f(w - 1 - p.x, h - 1 - p.y); };
    for (auto& q : s.truth.corners)
        for (auto& p : q)
            turn(p);
    for (auto& outline : s.truth.outlines)
        for (auto& p : outline)
            turn(p);
    for (auto& p : s.truth.gutter)
        turn(p);
    const int order[2] = {0, 1};
    return {toQImage(s.image), geometryFromTruth(s, order)};
}

} // namespace bookviews
