// Strict typed reading of JSON values into records.
//
// A record type gets a free function found by argument-dependent lookup,
// listing its JSON keys in field order:
//
//   void ReadJson(Decoder& d, const Value& v, TarvexErrorResponse& out) {
//     static constexpr std::string_view kKeys[] = {"details", "error", "message"};
//     d.ReadObject(v, TarvexErrorResponse::kJsonTypeName, kKeys, [&](size_t field, const Value& x) {
//       switch (field) {
//         case 0: d.Read(x, out.details); break;
//         case 1: d.Read(x, out.error); break;
//         case 2: d.Read(x, out.message); break;
//       }
//     });
//   }
//
// (kJsonTypeName, e.g. "client.TarvexErrorResponse", names the record in
// errors.) Then Unmarshal(text, out) or Decode(value, out) reads it.
//
// The rules (every JSON reader of both programs follows them):
// - A member whose key is not a field is ignored, or with
//   disallow_unknown_fields fails with "json: unknown field \"x\"". Keys match
//   exactly, else without regard to ASCII case.
// - A plain field whose key is missing or null keeps its value (so a required
//   field reads as empty); a std::optional field is then absent. Nothing checks
//   presence.
// - A value of the wrong kind fails: "json: cannot unmarshal number into Go
//   struct field TarvexErrorResponse.error of type string", or "... into Go
//   value of type T" outside any record. Integer fields refuse fractions and
//   out-of-range numbers ("cannot unmarshal number 1.5 into ... of type int64")
//   and every non-number, a string field refuses numbers, a bool field
//   refuses "true".
// - Decoding goes on after an error and the first error is returned, so a
//   caller that wants the partly read value has it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/errors/errors.hpp"
#include "base/json/function_ref.hpp"
#include "base/json/value.hpp"

namespace base::json {

struct DecodeOptions {
  bool disallow_unknown_fields = false;
};

class Decoder {
 public:
  explicit Decoder(DecodeOptions opts = {}) : opts_(opts) {}

  // Reads `v` into `out` through its ReadJson overload.
  template <class T>
  void Read(const Value& v, T& out);

  // Reads an object into a record: `field` is called with the index in `keys`
  // of each member that names a field. Null leaves the record as it is.
  void ReadObject(const Value& v, std::string_view type_name, std::span<const std::string_view> keys,
                  FunctionRef<void(size_t, const Value&)> field);
  // Reads an array: `resize` gets the element count, then `element` each element.
  void ReadArray(const Value& v, FunctionRef<std::string()> type_name, FunctionRef<void(size_t)> resize,
                 FunctionRef<void(size_t, const Value&)> element);
  // Reads an object as a map: `entry` is called for each member.
  void ReadMap(const Value& v, FunctionRef<std::string()> type_name,
               FunctionRef<void(const std::string&, const Value&)> entry);

  // Records that `found` is of the wrong kind for `wanted_type`.
  void TypeMismatch(const Value& found, std::string_view wanted_type);
  // The same with the number itself in the text ("number 1.5"), as integer fields say it.
  void NumberMismatch(const Value& found, std::string_view wanted_type);
  // Records an error of a custom reader; the first error wins.
  void Fail(Error err);

  bool ok() const { return !error_.has_value(); }
  Status status() const;
  const DecodeOptions& options() const { return opts_; }

 private:
  void Mismatch(std::string found, std::string_view wanted_type);

  DecodeOptions opts_;
  std::optional<Error> error_;
  // The record being read and the keys leading to the current value, for error texts.
  std::string_view struct_;
  std::vector<std::string_view> fields_;
};

// ReadJson overloads for the standard types; records add their own.
void ReadJson(Decoder& d, const Value& v, std::string& out);
void ReadJson(Decoder& d, const Value& v, bool& out);
void ReadJson(Decoder& d, const Value& v, int32_t& out);
void ReadJson(Decoder& d, const Value& v, int64_t& out);
void ReadJson(Decoder& d, const Value& v, uint64_t& out);
void ReadJson(Decoder& d, const Value& v, double& out);
// Any JSON value, kept as it is (integers stay exact).
void ReadJson(Decoder& d, const Value& v, Value& out);
template <class T>
void ReadJson(Decoder& d, const Value& v, std::optional<T>& out);
template <class T, class A>
void ReadJson(Decoder& d, const Value& v, std::vector<T, A>& out);
template <class T, class C, class A>
void ReadJson(Decoder& d, const Value& v, std::map<std::string, T, C, A>& out);

// The name of the type that holds a T, for error texts: "string",
// "int64", "[]string", "map[string]interface {}", or T::kJsonTypeName.
template <class T>
std::string TypeName();

// Reads `v` into `out`.
template <class T>
Status Decode(const Value& v, T& out, const DecodeOptions& opts = {});

// Parses `text` (Parse's rules) and reads it into `out`.
template <class T>
Status Unmarshal(std::string_view text, T& out, const DecodeOptions& opts = {});

// --- implementation ---

namespace internal {
Status UnmarshalWith(std::string_view text, const DecodeOptions& opts,
                     FunctionRef<void(Decoder&, const Value&)> read);
}  // namespace internal

namespace internal {
template <class T>
struct TypeNameOf {
  static std::string Get() {
    if constexpr (std::is_same_v<T, std::string>) {
      return "string";
    } else if constexpr (std::is_same_v<T, bool>) {
      return "bool";
    } else if constexpr (std::is_same_v<T, int32_t>) {
      return "int32";
    } else if constexpr (std::is_same_v<T, int64_t>) {
      return "int64";
    } else if constexpr (std::is_same_v<T, uint64_t>) {
      return "uint64";
    } else if constexpr (std::is_same_v<T, double>) {
      return "float64";
    } else if constexpr (std::is_same_v<T, Value>) {
      return "interface {}";
    } else {
      return std::string(T::kJsonTypeName);
    }
  }
};
// An optional field is named by the type it holds.
template <class T>
struct TypeNameOf<std::optional<T>> {
  static std::string Get() { return TypeNameOf<T>::Get(); }
};
template <class T, class A>
struct TypeNameOf<std::vector<T, A>> {
  static std::string Get() { return "[]" + TypeNameOf<T>::Get(); }
};
template <class T, class C, class A>
struct TypeNameOf<std::map<std::string, T, C, A>> {
  static std::string Get() { return "map[string]" + TypeNameOf<T>::Get(); }
};
}  // namespace internal

template <class T>
std::string TypeName() {
  return internal::TypeNameOf<T>::Get();
}

template <class T>
void Decoder::Read(const Value& v, T& out) {
  ReadJson(*this, v, out);
}

template <class T>
void ReadJson(Decoder& d, const Value& v, std::optional<T>& out) {
  if (internal::IsNull(v)) {
    out.reset();
    return;
  }
  if (!out) out.emplace();
  ReadJson(d, v, *out);
}

template <class T, class A>
void ReadJson(Decoder& d, const Value& v, std::vector<T, A>& out) {
  if (internal::IsNull(v)) {
    out.clear();
    return;
  }
  d.ReadArray(
      v, [] { return TypeName<std::vector<T, A>>(); },
      [&](size_t n) {
        out.clear();
        out.resize(n);
      },
      [&](size_t i, const Value& item) { ReadJson(d, item, out[i]); });
}

template <class T, class C, class A>
void ReadJson(Decoder& d, const Value& v, std::map<std::string, T, C, A>& out) {
  if (internal::IsNull(v)) {
    out.clear();
    return;
  }
  d.ReadMap(
      v, [] { return TypeName<std::map<std::string, T, C, A>>(); },
      [&](const std::string& key, const Value& item) {
        T value{};
        ReadJson(d, item, value);
        out.insert_or_assign(key, std::move(value));
      });
}

template <class T>
Status Decode(const Value& v, T& out, const DecodeOptions& opts) {
  Decoder d(opts);
  d.Read(v, out);
  return d.status();
}

template <class T>
Status Unmarshal(std::string_view text, T& out, const DecodeOptions& opts) {
  return internal::UnmarshalWith(text, opts, [&](Decoder& d, const Value& v) { d.Read(v, out); });
}

}  // namespace base::json
