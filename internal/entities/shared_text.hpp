// A text that is nearly always one of a few known values: the apiVersion and
// kind of a record. A known value is held once for every record; any other
// text is a copy of its own, as a std::string member would hold it. Between
// reading a large file and applying it, thousands of records wait in memory,
// and a copy of "entity.tarvex.example/v1b1" each (longer than a string's
// inline buffer) would cost an allocation and about 80 bytes per record.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include "base/json/decode.hpp"
#include "base/json/writer.hpp"

namespace tvx::entities {

class SharedText {
 public:
  SharedText() noexcept;
  SharedText(std::string_view text);                                           // NOLINT
  SharedText(const std::string& text) : SharedText(std::string_view(text)) {}  // NOLINT
  SharedText(const char* text) : SharedText(std::string_view(text)) {}         // NOLINT
  SharedText(const SharedText& other);
  SharedText(SharedText&& other) noexcept;
  SharedText& operator=(const SharedText& other);
  SharedText& operator=(SharedText&& other) noexcept;
  ~SharedText();

  const std::string& str() const { return *text_; }
  operator const std::string&() const { return *text_; }  // NOLINT
  operator std::string_view() const { return *text_; }    // NOLINT
  bool empty() const { return text_->empty(); }
  size_t size() const { return text_->size(); }
  const char* c_str() const { return text_->c_str(); }

  // One template, so that comparing with a std::string or another
  // SharedText picks no conversion over another.
  template <class T>
  requires std::convertible_to<const T&, std::string_view>
  friend bool operator==(const SharedText& a, const T& b) {
    return std::string_view(a.str()) == std::string_view(b);
  }

 private:
  // Points into the table of known texts, or at a text of its own.
  const std::string* text_;
  bool Owned() const;
};

void ReadJson(base::json::Decoder& d, const base::json::Value& v, SharedText& out);
inline void WriteJson(base::json::Writer& w, const SharedText& t) { w.String(t.str()); }

}  // namespace tvx::entities
