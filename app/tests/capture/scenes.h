#pragma once

// Camera scenes drawn in code: paper pages with text lines, slightly curled
// and foreshortened, on a wood-grain desk under uneven light, with sensor
// noise and a JPEG round trip like a real capture.

#include <QImage>
#include <QPolygonF>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <vector>

namespace scenes {

using Quad = std::array<cv::Point2f, 4>; // top-left, top-right, bottom-right, bottom-left

inline cv::Mat woodDesk(int width, int height, uint64_t seed = 11)
{
    cv::RNG rng(seed);
    // Low-frequency blotches and grain lines that wander across the board.
    cv::Mat blotch(std::max(2, height / 64), std::max(2, width / 64), CV_32F);
    rng.fill(blotch, cv::RNG::NORMAL, 0, 9);
    cv::resize(blotch, blotch, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    cv::Mat desk(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        const float* b = blotch.ptr<float>(y);
        cv::Vec3b* row = desk.ptr<cv::Vec3b>(y);
        for (int x = 0; x < width; ++x) {
            const double wave = y + 18 * std::sin(x * 0.0031 + 0.7) + 6 * std::sin(x * 0.013);
            const double grain = 16 * std::sin(wave * 0.09) + 7 * std::sin(wave * 0.41 + 2.0);
            const double v = 92 + grain + b[x];
            row[x] = cv::Vec3b(cv::saturate_cast<uchar>(v * 0.45), cv::saturate_cast<uchar>(v * 0.72),
                               cv::saturate_cast<uchar>(v * 1.05));
        }
    }
    return desk;
}

// A page rotated by `degrees` about `centre`, its top edge narrower by
// `perspective` of its width.
inline Quad page(cv::Point2f centre, float w, float h, float degrees, float perspective = 0.04f)
{
    const float top = w * (1 - perspective) / 2, bottom = w / 2;
    const Quad local = {cv::Point2f(-top, -h / 2), cv::Point2f(top, -h / 2), cv::Point2f(bottom, h / 2),
                        cv::Point2f(-bottom, h / 2)};
    const float a = degrees * float(CV_PI) / 180.0f;
    Quad q;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f p = local[i];
        q[i] = centre + cv::Point2f(p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a));
    }
    return q;
}

// The page point at (u, v) in 0..1, its long edges bowed by `curl` pixels.
inline cv::Point2f pagePoint(const Quad& q, float u, float v, float curl)
{
    const cv::Point2f top = q[0] + (q[1] - q[0]) * u;
    const cv::Point2f bottom = q[3] + (q[2] - q[3]) * u;
    cv::Point2f p = top + (bottom - top) * v;
    const cv::Point2f down = (q[3] - q[0]) * (1.0f / float(cv::norm(q[3] - q[0])));
    p += down * float(curl * std::sin(CV_PI * u) * (v - 0.5) * 2 * 0.5);
    return p;
}

inline void drawPage(cv::Mat& img, const Quad& q, float curl = 3.0f, int paper = 232)
{
    constexpr int kShift = 4;
    std::vector<cv::Point> outline;
    const auto add = [&](float u, float v) {
        const cv::Point2f p = pagePoint(q, u, v, curl);
        outline.emplace_back(cvRound(p.x * (1 << kShift)), cvRound(p.y * (1 << kShift)));
    };
    for (int i = 0; i <= 32; ++i) add(i / 32.0f, 0);
    for (int i = 0; i <= 32; ++i) add(1, i / 32.0f);
    for (int i = 32; i >= 0; --i) add(i / 32.0f, 1);
    for (int i = 32; i >= 0; --i) add(0, i / 32.0f);
    cv::fillPoly(img, std::vector<std::vector<cv::Point>>{outline}, cv::Scalar(paper - 8, paper - 2, paper), cv::LINE_AA,
                 kShift);
    const float height = float(cv::norm(q[3] - q[0]));
    const int thickness = std::max(1, int(height / 300));
    for (int line = 0; line < 14; ++line) {
        const float v = 0.1f + line * 0.058f;
        const float end = line % 4 == 3 ? 0.55f : 0.88f;
        std::vector<cv::Point> stroke;
        for (int i = 0; i <= 24; ++i) {
            const cv::Point2f p = pagePoint(q, 0.1f + (end - 0.1f) * i / 24.0f, v, curl);
            stroke.emplace_back(cvRound(p.x), cvRound(p.y));
        }
        cv::polylines(img, stroke, false, cv::Scalar(55, 52, 50), thickness, cv::LINE_AA);
    }
}

// Brighter towards one corner, darker at the far edges.
inline void unevenLight(cv::Mat& img)
{
    cv::Mat gain(img.size(), CV_32F);
    const float cx = img.cols * 0.3f, cy = img.rows * 0.25f;
    const float r = std::sqrt(float(img.cols) * img.cols + float(img.rows) * img.rows);
    for (int y = 0; y < img.rows; ++y) {
        float* g = gain.ptr<float>(y);
        for (int x = 0; x < img.cols; ++x)
            g[x] = 1.08f - 0.3f * std::hypot(x - cx, y - cy) / r;
    }
    std::vector<cv::Mat> channels;
    cv::split(img, channels);
    for (cv::Mat& c : channels) {
        cv::Mat f;
        c.convertTo(f, CV_32F);
        f = f.mul(gain);
        f.convertTo(c, CV_8U);
    }
    cv::merge(channels, img);
}

inline void sensor(cv::Mat& img, double noise = 3.0, uint64_t seed = 7)
{
    cv::GaussianBlur(img, img, cv::Size(0, 0), 0.8);
    cv::Mat n(img.size(), CV_16SC3);
    cv::RNG rng(seed);
    rng.fill(n, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(noise));
    cv::Mat wide;
    img.convertTo(wide, CV_16SC3);
    wide += n;
    wide.convertTo(img, CV_8UC3);
}

// The BGR scene as a camera frame: JPEG at `quality`, decoded to RGB32.
inline QImage toFrame(const cv::Mat& bgr, int quality = 90)
{
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", bgr, jpeg, {cv::IMWRITE_JPEG_QUALITY, quality});
    QImage frame = QImage::fromData(jpeg.data(), int(jpeg.size()), "JPG").convertToFormat(QImage::Format_RGB32);
    return frame;
}

// A desk with the pages drawn on it, lit and photographed.
inline QImage deskScene(int width, int height, const std::vector<Quad>& pages, uint64_t seed = 11)
{
    cv::Mat img = woodDesk(width, height, seed);
    for (const Quad& q : pages)
        drawPage(img, q);
    unevenLight(img);
    sensor(img, 3.0, seed);
    return toFrame(img);
}

inline QPolygonF polygon(const Quad& q)
{
    QPolygonF p;
    for (const cv::Point2f& c : q)
        p << QPointF(c.x, c.y);
    return p;
}

// Longest opposite edges: the size a perspective crop of the quad gets.
inline QSize cropSize(const Quad& q)
{
    const double w = std::max(cv::norm(q[1] - q[0]), cv::norm(q[2] - q[3]));
    const double h = std::max(cv::norm(q[3] - q[0]), cv::norm(q[2] - q[1]));
    return QSize(int(std::lround(w)), int(std::lround(h)));
}

} // namespace scenes
