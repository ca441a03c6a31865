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
//
// Unmarshal reads text straight into records that also have a reader over
// text, ReadJson(TextDecoder&, Node, T&), without building a Value; anything
// such a reader does not take on itself (a value of the wrong kind, a record
// without such a reader, text that is not plainly valid) goes through the
// Value route, so results and error texts are the same either way. A record
// gets both readers from one template over the decoder:
//
//   template <class D, class V>
//   void ReadFields(D& d, const V& x, TarvexErrorResponse& out) {
//     d.ReadObject(x, TarvexErrorResponse::kJsonTypeName, kKeys, [&](size_t field, const auto& v) { ... });
//   }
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

class TextDecoder;

// Equal but for the case of ASCII letters: how a key names a record's field
// when no field has it exactly.
bool EqualFoldAscii(std::string_view a, std::string_view b);

namespace internal {
// The keys leading to the value being read, for error texts. Records nest a
// few levels deep, and every record read from a document or an answer has
// a path: the usual one is held in place, without an allocation.
class FieldPath {
 public:
  void push_back(std::string_view key) {
    if (size_ < kInPlace) {
      in_place_[size_] = key;
    } else {
      more_.push_back(key);
    }
    ++size_;
  }
  void pop_back() {
    --size_;
    if (size_ >= kInPlace) more_.pop_back();
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view operator[](size_t i) const { return i < kInPlace ? in_place_[i] : more_[i - kInPlace]; }

 private:
  static constexpr size_t kInPlace = 8;
  std::string_view in_place_[kInPlace];
  std::vector<std::string_view> more_;
  size_t size_ = 0;
};
}  // namespace internal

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
  friend class TextDecoder;

  void Mismatch(std::string found, std::string_view wanted_type);
  // Reads the member `key` of a record through `field` with the index of the
  // field it names, keeping the path for error texts; an unknown key is
  // skipped or refused. `record` is the record's name without its package.
  void Member(std::string_view record, std::span<const std::string_view> keys, std::string_view key,
              FunctionRef<void(size_t)> field);

  DecodeOptions opts_;
  std::optional<Error> error_;
  // The record being read and the keys leading to the current value, for error texts.
  std::string_view struct_;
  internal::FieldPath fields_;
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

// A value inside the text that a TextDecoder reads.
struct Node {
  uint32_t index = 0;
};

namespace internal {
// One value of a text, in the order the text holds them; strings are spans
// without their quotes, containers run from their bracket to past the one
// that closes them.
struct Token {
  enum class Kind : uint8_t { kNull, kFalse, kTrue, kInteger, kFloat, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool escaped = false;  // a string that holds escapes
  uint32_t begin = 0;
  uint32_t end = 0;
  uint32_t count = 0;  // members or elements
  uint32_t next = 0;   // the token after this value and all it holds
};
// Splits `text` into tokens when it is plainly valid JSON that Parse reads
// as it stands: no invalid UTF-8 or unpaired surrogates (which read as
// U+FFFD), no keys with escapes, no number that reads as a float beyond
// range, shallow nesting. Anything else is false, and Parse decides.
bool Scan(std::string_view text, std::vector<Token>& tape);
}  // namespace internal

// Reads the tokens of a text into records with the rules of Decoder, whose
// state (the first error, the path of the value being read) it keeps in one.
class TextDecoder {
 public:
  TextDecoder(std::string_view text, std::span<const internal::Token> tape, const DecodeOptions& opts)
      : text_(text), tape_(tape), tree_(opts) {}

  template <class T>
  void Read(Node n, T& out);

  // As Decoder's: members reach `field` in the order of their keys, and of
  // keys that repeat only the last.
  void ReadObject(Node n, std::string_view type_name, std::span<const std::string_view> keys,
                  FunctionRef<void(size_t, Node)> field);
  void ReadArray(Node n, FunctionRef<std::string()> type_name, FunctionRef<void(size_t)> resize,
                 FunctionRef<void(size_t, Node)> element);
  void ReadMap(Node n, FunctionRef<std::string()> type_name, FunctionRef<void(std::string_view, Node)> entry);

  // Reads `n` as a Value through a reader of values, for what has no reader over text.
  void ReadTree(Node n, FunctionRef<void(Decoder&, const Value&)> read);
  template <class T>
  void ReadTree(Node n, T& out) {
    ReadTree(n, [&](Decoder& d, const Value& v) { d.Read(v, out); });
  }

  const internal::Token& token(Node n) const { return tape_[n.index]; }
  bool IsNull(Node n) const { return token(n).kind == internal::Token::Kind::kNull; }
  // The text of a string without escapes.
  std::optional<std::string_view> PlainString(Node n) const;
  // The integer's text when `n` is one.
  std::optional<std::string_view> IntegerText(Node n) const;

  void Fail(Error err) { tree_.Fail(std::move(err)); }
  bool ok() const { return tree_.ok(); }
  Status status() const { return tree_.status(); }
  const DecodeOptions& options() const { return tree_.options(); }

  // The members of an object being read: its key and the token of its value.
  struct Member {
    std::string_view key;
    uint32_t value;
  };
  // Exchanges the room of its list of members with the given one, which
  // holds nothing between texts: one kept per thread serves text after text
  // without growing the list anew.
  void SwapRoom(std::vector<Member>& members) { members_.swap(members); }

 private:
  uint32_t After(uint32_t index) const;
  void Members(const internal::Token& object, uint32_t index, FunctionRef<void(std::string_view, Node)> each);
  // Reads the members of a record in the order of its fields, where that is
  // the order of their keys and no member can fail or land in a field by
  // folding case; false, having read nothing, where it is not.
  bool FieldsInKeyOrder(const internal::Token& object, uint32_t index, std::string_view record,
                        std::span<const std::string_view> keys, FunctionRef<void(size_t, Node)> field);
  void Mismatch(Node n, std::string_view wanted_type);

  std::string_view text_;
  std::span<const internal::Token> tape_;
  Decoder tree_;
  // The members of the objects being read, the innermost last.
  std::vector<Member> members_;
};

void ReadJson(TextDecoder& d, Node n, std::string& out);
void ReadJson(TextDecoder& d, Node n, bool& out);
void ReadJson(TextDecoder& d, Node n, int32_t& out);
void ReadJson(TextDecoder& d, Node n, int64_t& out);
void ReadJson(TextDecoder& d, Node n, uint64_t& out);
void ReadJson(TextDecoder& d, Node n, double& out);
void ReadJson(TextDecoder& d, Node n, Value& out);
template <class T>
void ReadJson(TextDecoder& d, Node n, std::optional<T>& out);
template <class T, class A>
void ReadJson(TextDecoder& d, Node n, std::vector<T, A>& out);
template <class T, class C, class A>
void ReadJson(TextDecoder& d, Node n, std::map<std::string, T, C, A>& out);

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
// Reads through `text_read` when `text` scans, else as UnmarshalWith.
Status UnmarshalText(std::string_view text, const DecodeOptions& opts,
                     FunctionRef<void(TextDecoder&, Node)> text_read,
                     FunctionRef<void(Decoder&, const Value&)> read);

// Whether a T is read from text by readers of its own all the way down; a
// Value is quicker parsed whole.
template <class T>
    struct ReadsText : std::bool_constant < requires(TextDecoder& d, Node n, T& out) {
  ReadJson(d, n, out);
} > {};
template <>
struct ReadsText<Value> : std::false_type {};
template <class T>
struct ReadsText<std::optional<T>> : ReadsText<T> {};
template <class T, class A>
struct ReadsText<std::vector<T, A>> : ReadsText<T> {};
template <class T, class C, class A>
struct ReadsText<std::map<std::string, T, C, A>> : ReadsText<T> {};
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
void TextDecoder::Read(Node n, T& out) {
  if constexpr (requires { ReadJson(*this, n, out); }) {
    ReadJson(*this, n, out);
  } else {
    ReadTree(n, out);
  }
}

template <class T>
void ReadJson(TextDecoder& d, Node n, std::optional<T>& out) {
  if (d.IsNull(n)) {
    out.reset();
    return;
  }
  if (!out) out.emplace();
  d.Read(n, *out);
}

template <class T, class A>
void ReadJson(TextDecoder& d, Node n, std::vector<T, A>& out) {
  if (d.IsNull(n)) {
    out.clear();
    return;
  }
  d.ReadArray(
      n, [] { return TypeName<std::vector<T, A>>(); },
      [&](size_t size) {
        out.clear();
        out.resize(size);
      },
      [&](size_t i, Node item) { d.Read(item, out[i]); });
}

template <class T, class C, class A>
void ReadJson(TextDecoder& d, Node n, std::map<std::string, T, C, A>& out) {
  if (d.IsNull(n)) {
    out.clear();
    return;
  }
  d.ReadMap(
      n, [] { return TypeName<std::map<std::string, T, C, A>>(); },
      [&](std::string_view key, Node item) {
        T value{};
        d.Read(item, value);
        out.insert_or_assign(std::string(key), std::move(value));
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
  auto read = [&](Decoder& d, const Value& v) { d.Read(v, out); };
  if constexpr (internal::ReadsText<T>::value) {
    return internal::UnmarshalText(
        text, opts, [&](TextDecoder& d, Node n) { d.Read(n, out); }, read);
  } else {
    return internal::UnmarshalWith(text, opts, read);
  }
}

}  // namespace base::json
