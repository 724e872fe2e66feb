// A small seeded mutation driver for libFuzzer-style targets, so that the
// fuzz targets run as ordinary tests with the project's compiler: it reads
// the seed files named on the command line, mutates them with a fixed
// pseudo-random sequence and calls LLVMFuzzerTestOneInput with each result.
// The same target sources link unchanged against libFuzzer
// (clang++ -fsanitize=fuzzer) for long runs.
//
//   <target> [-runs=N] [-seed=S] <seed file or folder>...

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

void addSeed(const std::string& path, std::vector<Bytes>& seeds) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    DIR* d = ::opendir(path.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    ::closedir(d);
    std::sort(names.begin(), names.end());
    for (const auto& n : names) addSeed(path + "/" + n, seeds);
    return;
  }
  std::ifstream in(path, std::ios::binary);
  seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Values that sit on boundaries of the formats' number and text fields.
const uint8_t kInteresting[] = {0, 1, 0x7f, 0x80, 0xff, ' ', '/', '.', '0', '7', '8', '"', '{', '}', '[', ']', ':', '\\', '-'};

void mutate(Bytes& b, const std::vector<Bytes>& seeds, std::mt19937_64& rng) {
  auto pick = [&](size_t n) { return n == 0 ? size_t(0) : static_cast<size_t>(rng() % n); };
  const int steps = 1 + static_cast<int>(rng() % 4);
  for (int s = 0; s < steps; ++s) {
    switch (rng() % 7) {
      case 0:  // flip a bit
        if (!b.empty()) b[pick(b.size())] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      case 1:  // an interesting byte
        if (!b.empty()) b[pick(b.size())] = kInteresting[pick(sizeof kInteresting)];
        break;
      case 2: {  // erase a run
        if (b.empty()) break;
        size_t at = pick(b.size()), n = 1 + pick(std::min<size_t>(64, b.size() - at));
        b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
        break;
      }
      case 3: {  // insert random bytes
        size_t at = pick(b.size() + 1), n = 1 + pick(16);
        Bytes ins(n);
        for (auto& c : ins) c = static_cast<uint8_t>(rng());
        b.insert(b.begin() + static_cast<long>(at), ins.begin(), ins.end());
        break;
      }
      case 4: {  // copy a run within the input (repeats headers, fields)
        if (b.size() < 2) break;
        size_t from = pick(b.size()), n = 1 + pick(std::min<size_t>(512, b.size() - from));
        Bytes run(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + n));
        size_t to = pick(b.size() - std::min(b.size(), n) + 1);
        std::copy(run.begin(), run.end(), b.begin() + static_cast<long>(to));
        break;
      }
      case 5:  // truncate
        if (!b.empty()) b.resize(pick(b.size()));
        break;
      default: {  // splice with another seed
        const Bytes& other = seeds[pick(seeds.size())];
        if (other.empty()) break;
        size_t cut = pick(b.size() + 1), from = pick(other.size());
        b.resize(cut);
        b.insert(b.end(), other.begin() + static_cast<long>(from), other.end());
        break;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 1000;
  unsigned long long seed = 1;
  std::vector<Bytes> seeds;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-runs=", 6) == 0)
      runs = std::strtol(argv[i] + 6, nullptr, 10);
    else if (std::strncmp(argv[i], "-seed=", 6) == 0)
      seed = std::strtoull(argv[i] + 6, nullptr, 10);
    else
      addSeed(argv[i], seeds);
  }
  if (seeds.empty()) seeds.emplace_back();
  for (const auto& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());
  std::mt19937_64 rng(seed);
  for (long i = 0; i < runs; ++i) {
    Bytes input = seeds[rng() % seeds.size()];
    mutate(input, seeds, rng);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("%ld inputs from %zu seeds (seed %llu): no crash\n", runs, seeds.size(), seed);
  return 0;
}
