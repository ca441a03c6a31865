// Which of a fixed set of names a text is. Member keys are mostly short and
// differ in length, so a lookup by length and then by whole words of bytes
// settles a key in a few instructions, where ordered comparisons call into
// the library once or twice per key.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace base::jsonschema::internal {

// Whether the `n` bytes at `a` and `b` are the same, in word-sized loads
// that stay inside both texts.
inline bool SameBytes(const char* a, const char* b, size_t n) {
  auto load8 = [](const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  };
  auto load4 = [](const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  };
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8) {
      if (load8(a + i) != load8(b + i)) return false;
    }
    return load8(a + n - 8) == load8(b + n - 8);
  }
  if (n >= 4) return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
  if (n == 0) return true;
  return a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1];
}

class NameIndex {
 public:
  NameIndex() = default;
  explicit NameIndex(const std::vector<std::string_view>& names);

  // The position of `key` in the names given, or -1.
  int Find(std::string_view key) const {
    const size_t n = key.size();
    if (n >= lengths_) return n > kLongestIndexed && !long_.empty() ? FindLong(key) : -1;
    for (uint32_t i = starts_[n]; i < starts_[n + 1]; ++i) {
      if (SameBytes(bytes_.data() + entries_[i].offset, key.data(), n)) return entries_[i].index;
    }
    return -1;
  }

 private:
  // Names longer than this are few and are compared one by one.
  static constexpr size_t kLongestIndexed = 255;
  struct Entry {
    uint32_t offset;  // into bytes_
    int index;
  };
  int FindLong(std::string_view key) const;

  size_t lengths_ = 0;  // names of every length below this are in starts_
  std::string bytes_;
  std::vector<uint32_t> starts_;  // [length]: the first entry of names of that length; one more at the end
  std::vector<Entry> entries_;    // by length
  std::vector<std::pair<std::string, int>> long_;
};

}  // namespace base::jsonschema::internal
