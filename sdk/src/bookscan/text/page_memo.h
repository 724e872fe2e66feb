#pragma once

// Results of a pure function of a page render, kept for the renders seen
// last. The text stages ask for the rows and glyphs of one render many times
// over (each pass, each retention check); a render whose pixels were seen
// before gets the result computed then. A hit compares every pixel, so a
// stored result is only ever returned for the same render.

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <list>
#include <mutex>
#include <vector>

#include <opencv2/core.hpp>

namespace varnel::bookscan {

inline uint64_t pagePixelHash(const cv::Mat& page) {
  // Four chains over interleaved words: one chain's multiply waits on the
  // last, and a page is hashed for every lookup.
  uint64_t h[4] = {0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(page.cols) << 32) ^ static_cast<uint64_t>(page.rows),
                   0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull};
  const auto mix = [](uint64_t& chain, uint64_t w) {
    chain = (chain ^ w) * 0x100000001B3ull;
    chain ^= chain >> 29;
  };
  const size_t bytes = page.cols * page.elemSize();
  for (int y = 0; y < page.rows; ++y) {
    const uchar* p = page.ptr<uchar>(y);
    size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
      uint64_t w[4];
      std::memcpy(w, p + i, 32);
      for (int k = 0; k < 4; ++k) mix(h[k], w[k]);
    }
    for (; i + 8 <= bytes; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      mix(h[0], w);
    }
    for (; i < bytes; ++i) h[0] = (h[0] ^ p[i]) * 0x100000001B3ull;
  }
  for (int k = 1; k < 4; ++k) mix(h[0], h[k]);
  return h[0];
}

inline bool samePagePixels(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) return false;
  const size_t bytes = a.cols * a.elemSize();
  for (int y = 0; y < a.rows; ++y)
    if (std::memcmp(a.ptr<uchar>(y), b.ptr<uchar>(y), bytes) != 0) return false;
  return true;
}

class PageMemoBase;

namespace page_memo_detail {

struct Registry {
  std::mutex mutex;
  std::vector<PageMemoBase*> memos;
};

inline Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace page_memo_detail

class PageMemoBase {
 public:
  PageMemoBase() {
    auto& r = page_memo_detail::registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.memos.push_back(this);
  }
  virtual ~PageMemoBase() {
    auto& r = page_memo_detail::registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.memos.erase(std::remove(r.memos.begin(), r.memos.end(), this), r.memos.end());
  }
  PageMemoBase(const PageMemoBase&) = delete;
  PageMemoBase& operator=(const PageMemoBase&) = delete;
  virtual void clear() = 0;
};

// Empties every memo. A capture's renders are never those of the next one
// (another photograph, or other corners), so what the memos keep after it
// (a copy of each render with its rows or glyphs, some 50 MB) is only held.
inline void forgetPageMemos() {
  auto& r = page_memo_detail::registry();
  const std::lock_guard<std::mutex> lock(r.mutex);
  for (PageMemoBase* memo : r.memos) memo->clear();
}

template <class Value>
class PageMemo final : public PageMemoBase {
 public:
  explicit PageMemo(size_t capacity) : capacity_(capacity) {}

  void clear() override {
    std::list<Entry> gone;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      gone.swap(entries_);
    }
  }

  // The value for (page, variant): stored, or computed (outside the lock,
  // so concurrent callers never wait on each other's work) and stored.
  template <class Compute>
  Value get(const cv::Mat& page, int variant, Compute compute) {
    const uint64_t key = pagePixelHash(page);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->key == key && it->variant == variant && samePagePixels(it->page, page)) {
          entries_.splice(entries_.begin(), entries_, it);
          return entries_.front().value;
        }
    }
    Value value = compute();
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_front({key, variant, page.clone(), value});
    if (entries_.size() > capacity_) entries_.pop_back();
    return value;
  }

 private:
  struct Entry {
    uint64_t key;
    int variant;
    cv::Mat page;
    Value value;
  };
  size_t capacity_;
  std::mutex mutex_;
  std::list<Entry> entries_;
};

}  // namespace varnel::bookscan
