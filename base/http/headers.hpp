// HTTP header fields as an ordered list: names keep the case they were given
// in, several values per name are allowed, and the order of addition is the
// order on the wire.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base::http {

// One header field: name and value.
using HeaderField = std::pair<std::string, std::string>;

class Headers {
 public:
  Headers() = default;
  Headers(std::initializer_list<HeaderField> fields) : fields_(fields) {}
  explicit Headers(std::vector<HeaderField> fields) : fields_(std::move(fields)) {}

  // Appends a value; earlier values of the same name stay.
  void Add(std::string name, std::string value);
  // As Add, the texts copied into their place.
  void Append(std::string_view name, std::string_view value);
  // Replaces every value of `name` by `value`, at the place of the first one.
  void Set(std::string name, std::string value);
  void Del(std::string_view name);

  // The first value of `name` (matched without regard to case), or "".
  std::string Get(std::string_view name) const;
  // The first value of `name`, or null: a view for readers that keep no copy.
  const std::string* Find(std::string_view name) const;
  // Every value of `name`, in order.
  std::vector<std::string> Values(std::string_view name) const;
  bool Has(std::string_view name) const;

  const std::vector<HeaderField>& Fields() const { return fields_; }
  auto begin() const { return fields_.begin(); }
  auto end() const { return fields_.end(); }
  std::size_t size() const { return fields_.size(); }
  bool empty() const { return fields_.empty(); }
  void clear() { fields_.clear(); }

  friend bool operator==(const Headers&, const Headers&) = default;

 private:
  std::vector<HeaderField> fields_;
};

// Case-insensitive comparison of header names (ASCII). Every request and
// answer looks names up: bytes that are equal as they stand need no folding.
inline bool NameEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    // Letters of either case differ in one bit; no other pair of bytes folds.
    const unsigned char lx = x | 0x20;
    if (lx != (y | 0x20) || lx < 'a' || lx > 'z') return false;
  }
  return true;
}

}  // namespace base::http
