// A small stand-alone driver for the fuzz targets, so that they build with the
// project's own compiler (g++) and run under the sanitizer presets.
//
//   target FILE|DIR...            run every file once (a corpus replay)
//   target -                      run standard input once (for afl-fuzz)
//   target --mutate N [SEEDS...]  run N inputs made by mutating the seeds
//                                 (deterministic: the same N gives the same inputs)
//
// It links with any target that defines LLVMFuzzerTestOneInput.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

void Collect(const std::filesystem::path& p, std::vector<std::string>& out) {
  if (std::filesystem::is_directory(p)) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(p)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) Collect(f, out);
  } else {
    out.push_back(ReadFile(p));
  }
}

std::string Mutate(std::mt19937_64& rng, const std::vector<std::string>& seeds) {
  std::string s = seeds.empty() ? std::string() : seeds[rng() % seeds.size()];
  int edits = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < edits; ++i) {
    switch (rng() % 6) {
      case 0:  // flip a bit
        if (!s.empty()) s[rng() % s.size()] ^= static_cast<char>(1u << (rng() % 8));
        break;
      case 1:  // insert a random byte
        s.insert(s.begin() + static_cast<long>(s.empty() ? 0 : rng() % (s.size() + 1)),
                 static_cast<char>(rng() & 0xFF));
        break;
      case 2:  // erase a range
        if (!s.empty()) {
          size_t at = rng() % s.size();
          s.erase(at, 1 + rng() % std::min<size_t>(16, s.size() - at));
        }
        break;
      case 3:  // duplicate a range (grows nesting and repetition)
        if (!s.empty()) {
          size_t at = rng() % s.size();
          size_t len = 1 + rng() % std::min<size_t>(32, s.size() - at);
          s.insert(at, s.substr(at, len));
        }
        break;
      case 4:  // splice in part of another seed
        if (!seeds.empty()) {
          const std::string& o = seeds[rng() % seeds.size()];
          if (!o.empty()) {
            size_t at = rng() % o.size();
            s.insert(s.empty() ? 0 : rng() % s.size(), o.substr(at, 1 + rng() % (o.size() - at)));
          }
        }
        break;
      default:  // an interesting byte
        if (!s.empty()) {
          static const char kBytes[] = {'\0', '\n', '"', '\'', '{', '}', '[', ']', ':', '-', '%', '$', '\\', '\x7f', '\xff'};
          s[rng() % s.size()] = kBytes[rng() % sizeof kBytes];
        }
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || (args.size() == 1 && args[0] == "-")) {
    Run(std::string(std::istreambuf_iterator<char>(std::cin), {}));
    return 0;
  }
  if (args[0] == "--mutate") {
    if (args.size() < 2) {
      std::fprintf(stderr, "usage: %s --mutate N [SEEDS...]\n", argv[0]);
      return 2;
    }
    long n = std::strtol(args[1].c_str(), nullptr, 10);
    std::vector<std::string> seeds;
    for (size_t i = 2; i < args.size(); ++i) Collect(args[i], seeds);
    std::mt19937_64 rng(12345);
    for (const auto& s : seeds) Run(s);
    for (long i = 0; i < n; ++i) Run(Mutate(rng, seeds));
    std::printf("%ld inputs run\n", n + static_cast<long>(seeds.size()));
    return 0;
  }
  std::vector<std::string> inputs;
  for (const auto& a : args) Collect(a, inputs);
  for (const auto& s : inputs) Run(s);
  std::printf("%zu inputs run\n", inputs.size());
  return 0;
}
