#pragma once

// A small seeded mutation driver: the fuzz targets run over a few thousand
// inputs derived from realistic seeds in every test run, the same inputs
// each time, so that a regression shows in CI and is reproduced by running
// the test again. LEAFWRIGHT_FUZZ_RUNS raises the count for a longer local run.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fuzz {

using Bytes = std::vector<uint8_t>;

inline int runsFromEnvironment(int fallback) {
  const char* text = std::getenv("LEAFWRIGHT_FUZZ_RUNS");
  const int runs = text ? std::atoi(text) : 0;
  return runs > 0 ? runs : fallback;
}

class Mutator {
 public:
  Mutator(uint64_t seed, std::vector<Bytes> seeds, std::vector<std::string> dictionary = {})
      : rng_(seed), seeds_(std::move(seeds)), dictionary_(std::move(dictionary)) {}

  // One input: a seed changed by one to eight mutations. `hotPrefix` bytes
  // at the start (headers, table directories) take half of the point edits.
  Bytes next(size_t hotPrefix = 0) {
    Bytes data = seeds_[pick(seeds_.size())];
    const int edits = 1 + static_cast<int>(pick(8));
    for (int i = 0; i < edits; ++i) mutate(data, hotPrefix);
    return data;
  }

 private:
  size_t pick(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  size_t position(const Bytes& data, size_t hotPrefix) {
    if (hotPrefix > 0 && pick(2) == 0) return pick(std::min(hotPrefix, data.size()));
    return pick(data.size());
  }

  void mutate(Bytes& data, size_t hotPrefix) {
    static const uint32_t kInteresting[] = {0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000u,
                                            0xFFFFFFFFu};
    switch (pick(data.empty() ? 2 : 9)) {
      case 0: {  // insert random bytes
        const size_t at = pick(data.size() + 1);
        const size_t n = 1 + pick(16);
        Bytes chunk(n);
        for (auto& b : chunk) b = static_cast<uint8_t>(pick(256));
        data.insert(data.begin() + static_cast<long>(at), chunk.begin(), chunk.end());
        break;
      }
      case 1: {  // insert a dictionary token (or splice another seed's piece)
        const size_t at = pick(data.size() + 1);
        if (!dictionary_.empty() && pick(3) != 0) {
          const std::string& token = dictionary_[pick(dictionary_.size())];
          data.insert(data.begin() + static_cast<long>(at), token.begin(), token.end());
        } else {
          const Bytes& other = seeds_[pick(seeds_.size())];
          if (other.empty()) break;
          const size_t from = pick(other.size());
          const size_t n = std::min<size_t>(1 + pick(64), other.size() - from);
          data.insert(data.begin() + static_cast<long>(at), other.begin() + static_cast<long>(from),
                      other.begin() + static_cast<long>(from + n));
        }
        break;
      }
      case 2:  // flip a bit
        data[position(data, hotPrefix)] ^= static_cast<uint8_t>(1u << pick(8));
        break;
      case 3:  // set a random byte
        data[position(data, hotPrefix)] = static_cast<uint8_t>(pick(256));
        break;
      case 4: {  // an interesting value, 1, 2 or 4 bytes, either byte order
        const uint32_t value = kInteresting[pick(std::size(kInteresting))];
        const size_t width = size_t{1} << pick(3);
        const size_t at = position(data, hotPrefix);
        const bool big = pick(2) == 0;
        for (size_t k = 0; k < width && at + k < data.size(); ++k)
          data[at + k] = static_cast<uint8_t>(value >> (8 * (big ? width - 1 - k : k)));
        break;
      }
      case 5: {  // erase a range
        const size_t at = pick(data.size());
        const size_t n = std::min<size_t>(1 + pick(32), data.size() - at);
        data.erase(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
        break;
      }
      case 6:  // cut short
        data.resize(pick(data.size()));
        break;
      case 7: {  // copy a range elsewhere
        const size_t from = pick(data.size());
        const size_t to = pick(data.size());
        const size_t n = std::min<size_t>({1 + pick(32), data.size() - from, data.size() - to});
        std::copy_n(Bytes(data.begin() + static_cast<long>(from), data.begin() + static_cast<long>(from + n)).begin(),
                    n, data.begin() + static_cast<long>(to));
        break;
      }
      default: {  // add a small delta to a byte (counts and lengths drift)
        const size_t at = position(data, hotPrefix);
        data[at] = static_cast<uint8_t>(data[at] + static_cast<int>(pick(33)) - 16);
        break;
      }
    }
  }

  std::mt19937_64 rng_;
  std::vector<Bytes> seeds_;
  std::vector<std::string> dictionary_;
};

}  // namespace fuzz
