// A text that is nearly always one of a few known values: the apiVersion and
// kind of a record. A known value is held once for every record; any other
// text is a copy of its own, as a std::string member would hold it. Between
// reading a large file and applying it, thousands of records wait in memory,
// and a copy of "entity.tarvex.example/v1b1" each (longer than a string's
// inline buffer) would cost an allocation and about 80 bytes per record.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json/decode.hpp"
#include "base/json/writer.hpp"

namespace tvx::entities {

// The text of a SharedText made empty, there before any other static is made.
// clang 16 cannot make a libstdc++ 12 string at compile time; there it is made
// before main, and a SharedText made empty before then only keeps its address.
#if defined(__clang__)
inline const std::string kEmptySharedText{};
#else
inline constinit const std::string kEmptySharedText{};
#endif

class SharedText {
 public:
  SharedText() noexcept : bits_(reinterpret_cast<uintptr_t>(&kEmptySharedText)) {}
  SharedText(std::string_view text);                                           // NOLINT
  SharedText(const std::string& text) : SharedText(std::string_view(text)) {}  // NOLINT
  SharedText(const char* text) : SharedText(std::string_view(text)) {}         // NOLINT
  SharedText(const SharedText& other);
  SharedText(SharedText&& other) noexcept : bits_(other.bits_) { other.bits_ = SharedText().bits_; }
  SharedText& operator=(const SharedText& other);
  SharedText& operator=(SharedText&& other) noexcept {
    if (this != &other) {
      Release();
      bits_ = other.bits_;
      other.bits_ = SharedText().bits_;
    }
    return *this;
  }
  ~SharedText() { Release(); }

  const std::string& str() const { return *reinterpret_cast<const std::string*>(bits_ & ~kOwned); }
  operator const std::string&() const { return str(); }  // NOLINT
  operator std::string_view() const { return str(); }    // NOLINT
  bool empty() const { return str().empty(); }
  size_t size() const { return str().size(); }
  const char* c_str() const { return str().c_str(); }

  // One template, so that comparing with a std::string or another
  // SharedText picks no conversion over another.
  template <class T>
  requires std::convertible_to<const T&, std::string_view>
  friend bool operator==(const SharedText& a, const T& b) {
    return std::string_view(a.str()) == std::string_view(b);
  }

 private:
  // Set in the lowest bit when the text is this one's own copy; a shared
  // text is one of the known texts, or the empty one.
  static constexpr uintptr_t kOwned = 1;

  void Release() {
    if (bits_ & kOwned) delete &str();
  }

  // The address of the text, and whether it is owned.
  uintptr_t bits_;
};

void ReadJson(base::json::Decoder& d, const base::json::Value& v, SharedText& out);
inline void WriteJson(base::json::Writer& w, const SharedText& t) { w.String(t.str()); }

}  // namespace tvx::entities
