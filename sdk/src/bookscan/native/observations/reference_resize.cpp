/*
 * Shrinks three-channel images with integer bilinear arithmetic and leaves other size changes to
 * cv::resize. Positions are 16.16 fixed point; referenceTap splits one into two source indices and
 * a weight in 256ths. Rows take each position directly, while columns follow a plan of groups,
 * blocks and trailing runs whose rounding differs, so simplifying that plan would change output
 * bytes.
 */
#include "bookscan/native/observations/reference_resize.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace native_observation {

// The bias is half a pixel less 128, and that 128 rounds the weight once its low eight bits are
// dropped. For i = 0, source 100 and target 50 this gives 65536 - 32640 = 32896, which is pixel 0
// with weight 128, midway to pixel 1.
std::int64_t referencePosition(std::int64_t i, std::int64_t source, std::int64_t target) {
  return ((i * 65536 + 32768) * source + target / 2) / target - 32640;
}

Tap referenceTap(std::int64_t position, int source) {
  const std::int64_t k = position >> 16;
  Tap tap;
  // Before the first and after the last pixel both indices clamp to the same one, so the weight no
  // longer matters.
  tap.low = static_cast<int>(std::clamp<std::int64_t>(k, 0, source - 1));
  tap.high = static_cast<int>(std::clamp<std::int64_t>(k + 1, 0, source - 1));
  tap.weight = static_cast<int>((position >> 8) & 0xFF);
  return tap;
}

std::vector<Tap> referenceRowTaps(int source, int target) {
  std::vector<Tap> taps(static_cast<size_t>(target));
  for (int i = 0; i < target; ++i) taps[static_cast<size_t>(i)] = referenceTap(referencePosition(i, source, target), source);
  return taps;
}

ColumnPlan referenceColumnTaps(int sourceWidth, int targetWidth) {
  const std::int64_t ws = sourceWidth;
  const std::int64_t wd = targetWidth;
  const int bytes = 3 * targetWidth;
  const auto pos = [&](std::int64_t x) { return referencePosition(x, ws, wd); };
  const auto span = [&](std::int64_t m) { return (m * ws * 65536 + wd / 2) / wd; };
  // One pixel's step, already rounded; multiplying it gives other low bits than span of the whole
  // distance, hence the two ways of filling p.
  const std::int64_t step = span(1);

  ColumnPlan plan;
  plan.taps.resize(static_cast<size_t>(bytes));
  std::vector<std::int64_t> p(static_cast<size_t>(bytes), 0);

  const int blockBytes = sourceWidth > 2 * targetWidth ? 48 : 32;
  plan.blocks = 3 * sourceWidth < blockBytes ? 0 : 2 * (bytes / 32);

  int last = -1;
  // Looks for the last block whose load of blockBytes, from its first source byte, still ends
  // inside the source row.
  for (int k = plan.blocks - 1; k >= 0; --k) {
    const std::int64_t xk = (16 * k) / 3;
    if (3 * (pos(xk) >> 16) + (16 * k) % 3 + blockBytes <= 3 * ws) {
      last = k;
      break;
    }
  }
  const int nb = last + 1;
  plan.groups = (last >= 0 && plan.blocks >= 4 && nb >= 3) ? nb / 3 : 0;

  // Groups carry their base forward by whole-group spans; the reference
  // re-derives it from scratch every 171st group, which shows in the output.
  std::int64_t base = pos(0);
  for (int g = 0; g < plan.groups; ++g) {
    if (g >= 170 && (g - 170) % 171 == 0) base = pos(16 * static_cast<std::int64_t>(g));
    for (int run = 0; run < 3; ++run) {
      const int start = 48 * g + 16 * run;
      const std::int64_t x0 = 16 * static_cast<std::int64_t>(g) + 5 * run;
      const std::int64_t r = base + run * span(5);
      // The base advances between runs, but offsets within a run are rounded from the run's first
      // pixel.
      for (int e = start; e < start + 16; ++e) p[static_cast<size_t>(e)] = r + span(e / 3 - x0);
    }
    // The three runs span 5, 5 and 6 pixels, together the 16 of a group.
    base += 2 * span(5) + span(6);
  }

  const auto stepped = [&](int start, int count) {
    const std::int64_t x0 = start / 3;
    const std::int64_t origin = pos(x0);
    for (int e = start; e < start + count; ++e) p[static_cast<size_t>(e)] = origin + (e / 3 - x0) * step;
  };
  for (int k = 3 * plan.groups; k < plan.blocks; ++k) stepped(16 * k, 16);

  const int tail = 16 * plan.blocks;
  const int runs = (bytes - tail + 7) / 8;
  for (int j = 0; j < runs; ++j) {
    // The last run is pulled back to end on the final byte and may rewrite bytes of the one
    // before. A target of 100 has 300 bytes and, with 18 blocks, starts runs at 288 and 292. This
    // needs at least 8 bytes, hence the minimum width of 3.
    const int start = std::min(tail + 8 * j, bytes - 8);
    plan.runStarts.push_back(start);
    stepped(start, 8);
  }

  for (int e = 0; e < bytes; ++e) plan.taps[static_cast<size_t>(e)] = referenceTap(p[static_cast<size_t>(e)], sourceWidth);
  return plan;
}

// Height must shrink, width may stay equal, and neither may shrink more than threefold: 100 to 48
// rows qualifies, 150 to 48 does not.
bool usesReferenceFilter(cv::Size source, cv::Size target) {
  return target.width >= 3 && target.width <= source.width && source.width <= 3 * target.width &&
         target.height < source.height && source.height <= 3 * target.height;
}

cv::Mat referenceTextResize(const cv::Mat& source, cv::Size size) {
  if (!(source.type() == CV_8UC3 && size.width > 0 && size.height > 0))
    throw cv::Exception(cv::Error::StsAssert, "source.type() == CV_8UC3 && size.width > 0 && size.height > 0",
                        "referenceTextResize", __FILE__, __LINE__);
  cv::Mat out;
  if (!usesReferenceFilter(source.size(), size)) {
    cv::resize(source, out, size, 0, 0, cv::INTER_LINEAR);
    return out;
  }
  const std::vector<Tap> rows = referenceRowTaps(source.rows, size.height);
  const ColumnPlan columns = referenceColumnTaps(source.cols, size.width);
  const int bytes = 3 * size.width;
  out.create(size, CV_8UC3);
  for (int y = 0; y < size.height; ++y) {
    const Tap& ry = rows[static_cast<size_t>(y)];
    const uchar* r0 = source.ptr<uchar>(ry.low);
    const uchar* r1 = source.ptr<uchar>(ry.high);
    const int wy = ry.weight;
    uchar* dst = out.ptr<uchar>(y);
    for (int e = 0; e < bytes; ++e) {
      const Tap& cx = columns.taps[static_cast<size_t>(e)];
      const int c = e % 3;
      const int a0 = r0[3 * cx.low + c], b0 = r1[3 * cx.low + c];
      const int a1 = r0[3 * cx.high + c], b1 = r1[3 * cx.high + c];
      // Vertical blend is rounded to a whole value before the horizontal one.
      const int m0 = (a0 * 256 + (b0 - a0) * wy + 128) >> 8;
      const int m1 = (a1 * 256 + (b1 - a1) * wy + 128) >> 8;
      dst[e] = static_cast<uchar>((m0 * 256 + (m1 - m0) * cx.weight + 128) >> 8);
    }
  }
  return out;
}

}  // namespace native_observation
