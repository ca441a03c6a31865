// Writing JSON in the layout of both programs' output and requests.
//
// Records are written through a streaming Writer, so that their members come
// out in the order of their fields; maps (std::map and JSON objects) come out
// sorted by key, bytewise. A record type gets a free function found by
// argument-dependent lookup:
//
//   void WriteJson(base::json::Writer& w, const TarvexErrorResponse& v) {
//     w.BeginObject();
//     w.FieldOmitEmpty("details", v.details);  // std::optional: left out when absent
//     w.Field("error", v.error);
//     w.Field("message", v.message);
//     w.Field("updated_at", v.updated_at);     // std::optional: null when absent
//     w.EndObject();
//   }
//
// and then Marshal(value) or Marshal(value, kPrinterLayout) writes it, as do
// the WriteJson overloads for std::optional, std::vector and std::map that
// hold it.
//
// Text rules: strings escape '"', '\\', \b \f \n \r \t, other control
// characters as \u00XX, '<' '>' '&' as \u003c \u003e \u0026 (unless
// escape_html is off), U+2028 and U+2029 always, and invalid UTF-8 as \ufffd.
// Integers are exact; floats take the shortest digits that read back,
// plainly for 1e-6 <= |x| < 1e21 and otherwise in exponent form ("1e+21",
// "1e-7"). NaN and infinities cannot be written ("json: unsupported value: NaN").
//
// Errors are sticky: the first one is kept, later calls still lay out text,
// and Finish (or Marshal) returns it.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/errors/errors.hpp"
#include "base/json/value.hpp"

namespace base::json {

struct WriteOptions {
  bool indent = false;  // two-space indentation ("key": value, one member a line)
  bool escape_html = true;
  bool trailing_newline = false;  // the stream-encoder form
};

// The layout of the JSON printer: indented, with one line end after the value.
inline constexpr WriteOptions kPrinterLayout{.indent = true, .trailing_newline = true};

class Writer {
 public:
  explicit Writer(std::string& out, WriteOptions opts = {}) : out_(out), opts_(opts) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The next member's key; a value must follow.
  void Key(std::string_view key);

  void String(std::string_view s);
  void Int(int64_t v);
  void Uint(uint64_t v);
  void Double(double v);
  void Bool(bool v);
  void Null();
  // A JSON value, objects with their keys sorted.
  void Json(const Value& v);
  // Text that is already JSON (a kept raw answer, a union's bytes): checked,
  // then laid out like the rest with its member order kept.
  void Raw(std::string_view json);

  // Any value with a WriteJson overload.
  template <class T>
  void Write(const T& v);
  // A member that is always written (an absent std::optional as null).
  template <class T>
  void Field(std::string_view key, const T& v);
  // A member left out when empty, ("omitempty"): an absent
  // std::optional, false, 0, an empty string, list or map, a JSON null. A
  // present optional is written whatever it holds; records are never empty.
  template <class T>
  void FieldOmitEmpty(std::string_view key, const T& v);

  // Records an error (the first one wins), for encoders of custom types.
  void Fail(Error err);
  bool ok() const { return !error_.has_value(); }
  // The first error; checks that every object and array was closed and
  // appends the trailing line end when asked.
  Status Finish();

 private:
  struct Level {
    bool object;
    bool empty;
  };
  void BeforeValue();
  void NextItem();
  void Open(char c, bool object);
  void Close(char c, bool object);
  void RawString(std::string_view token);

  std::string& out_;
  WriteOptions opts_;
  std::vector<Level> stack_;
  bool after_key_ = false;
  std::optional<Error> error_;
};

// Appends `s` as a JSON string literal by the text rules above.
void AppendString(std::string& out, std::string_view s, bool escape_html = true);
// Appends a finite float by the text rules above; false (nothing appended) for NaN and infinities.
bool AppendFloat(std::string& out, double v);

// WriteJson overloads for the standard types; records add their own.
template <class T>
requires std::is_arithmetic_v<T>
void WriteJson(Writer& w, T v);
inline void WriteJson(Writer& w, std::string_view v) { w.String(v); }
inline void WriteJson(Writer& w, const std::string& v) { w.String(v); }
inline void WriteJson(Writer& w, const char* v) { w.String(v); }
// A template, so that nothing converts to a Value on the way in.
template <class T>
requires std::same_as<T, Value>
void WriteJson(Writer& w, const T& v) { w.Json(v); }
template <class T>
void WriteJson(Writer& w, const std::optional<T>& v);
template <class T, class A>
void WriteJson(Writer& w, const std::vector<T, A>& v);
template <class T, class C, class A>
void WriteJson(Writer& w, const std::map<std::string, T, C, A>& v);

// Writes `v` as JSON text (compact unless opts.indent).
template <class T>
Result<std::string> Marshal(const T& v, const WriteOptions& opts = {});

// --- implementation ---

namespace internal {
template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;
}  // namespace internal

// What "omitempty" counts as empty.
template <class T>
bool IsEmptyValue(const T& v) {
  if constexpr (internal::kIsOptional<T>) {
    return !v.has_value();
  } else if constexpr (std::is_same_v<T, Value>) {
    return internal::IsNull(v);
  } else if constexpr (std::is_arithmetic_v<T>) {
    return v == T{};
  } else if constexpr (requires { v.empty(); }) {
    return v.empty();
  } else {
    return false;
  }
}

template <class T>
requires std::is_arithmetic_v<T>
void WriteJson(Writer& w, T v) {
  // A float would come out with the digits of its double value, not its own shortest form.
  static_assert(!std::is_same_v<T, float>, "write floats as double");
  if constexpr (std::is_same_v<T, bool>) {
    w.Bool(v);
  } else if constexpr (std::is_floating_point_v<T>) {
    w.Double(static_cast<double>(v));
  } else if constexpr (std::is_signed_v<T>) {
    w.Int(static_cast<int64_t>(v));
  } else {
    w.Uint(static_cast<uint64_t>(v));
  }
}

template <class T>
void WriteJson(Writer& w, const std::optional<T>& v) {
  if (v) {
    WriteJson(w, *v);
  } else {
    w.Null();
  }
}

template <class T, class A>
void WriteJson(Writer& w, const std::vector<T, A>& v) {
  w.BeginArray();
  for (const auto& item : v) WriteJson(w, item);
  w.EndArray();
}

template <class T, class C, class A>
void WriteJson(Writer& w, const std::map<std::string, T, C, A>& v) {
  static_assert(std::is_same_v<C, std::less<std::string>> || std::is_same_v<C, std::less<>>,
                "map keys are written in bytewise order");
  w.BeginObject();
  for (const auto& [key, item] : v) {
    w.Key(key);
    WriteJson(w, item);
  }
  w.EndObject();
}

template <class T>
void Writer::Write(const T& v) {
  WriteJson(*this, v);
}

template <class T>
void Writer::Field(std::string_view key, const T& v) {
  Key(key);
  WriteJson(*this, v);
}

template <class T>
void Writer::FieldOmitEmpty(std::string_view key, const T& v) {
  if (!IsEmptyValue(v)) Field(key, v);
}

template <class T>
Result<std::string> Marshal(const T& v, const WriteOptions& opts) {
  std::string out;
  Writer w(out, opts);
  w.Write(v);
  TRY(w.Finish());
  return out;
}

}  // namespace base::json
