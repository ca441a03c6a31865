// Flag values: how a flag's text becomes a value, and how the value reads back
// for usage texts. The parsing rules and error texts follow the command-line
// conventions that the system's messages quote (base-prefixed integers,
// the word forms of booleans, comma-separated lists with quoting).
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.hpp"

namespace base::command {

// The value behind a flag.
class Value {
 public:
  virtual ~Value() = default;
  // Parses `text` into the value; a repeated flag calls this once per occurrence.
  virtual Status Set(std::string_view text) = 0;
  // The value as text: the form shown as a flag's default.
  virtual std::string String() const = 0;
  // The type name: "string", "bool", "int", "int32", "stringSlice",
  // "stringArray", "stringToString".
  virtual std::string_view Type() const = 0;
};

// Integer text as the flags read it: optional sign, base prefixes 0x, 0o, 0b
// and a leading 0 for octal, underscores between digits. `bits` is the width
// (32 or 64). Errors read "strconv.ParseInt: parsing \"x\": invalid syntax"
// or "... value out of range".
Result<int64_t> ParseInt(std::string_view text, int bits);

// "1 t T true TRUE True" and "0 f F false FALSE False"; anything else fails
// with "strconv.ParseBool: parsing \"x\": invalid syntax".
Result<bool> ParseBool(std::string_view text);

// Reads the first record of comma-separated text (double quotes group, ""
// is a quote). Errors read "parse error on line 1, column 3: bare \" in
// non-quoted-field" and the like; text with no record at all fails with "EOF".
Result<std::vector<std::string>> ReadCsvRecord(std::string_view text);

// Writes one comma-separated record, quoting the fields that need it.
std::string WriteCsvRecord(const std::vector<std::string>& fields);

class StringValue final : public Value {
 public:
  explicit StringValue(std::string* target) : target_(target) {}
  Status Set(std::string_view text) override;
  std::string String() const override { return *target_; }
  std::string_view Type() const override { return "string"; }
  const std::string& Get() const { return *target_; }

 private:
  std::string* target_;
};

class BoolValue final : public Value {
 public:
  explicit BoolValue(bool* target) : target_(target) {}
  Status Set(std::string_view text) override;
  std::string String() const override { return *target_ ? "true" : "false"; }
  std::string_view Type() const override { return "bool"; }
  bool Get() const { return *target_; }

 private:
  bool* target_;
};

// A signed integer: "int" for 64 bits, "int32" for 32 bits.
template <class T>
requires std::same_as<T, int64_t> || std::same_as<T, int32_t>
class IntValue final : public Value {
 public:
  explicit IntValue(T* target) : target_(target) {}
  Status Set(std::string_view text) override {
    ASSIGN_OR_RETURN(int64_t v, ParseInt(text, sizeof(T) * 8));
    *target_ = static_cast<T>(v);
    return Ok();
  }
  std::string String() const override { return std::to_string(*target_); }
  std::string_view Type() const override { return sizeof(T) == 4 ? "int32" : "int"; }
  T Get() const { return *target_; }

 private:
  T* target_;
};

// A list whose every occurrence is read as comma-separated text; the first
// occurrence replaces the default, later ones append.
class StringSliceValue final : public Value {
 public:
  explicit StringSliceValue(std::vector<std::string>* target) : target_(target) {}
  Status Set(std::string_view text) override;
  std::string String() const override { return "[" + WriteCsvRecord(*target_) + "]"; }
  std::string_view Type() const override { return "stringSlice"; }
  const std::vector<std::string>& Get() const { return *target_; }

 private:
  std::vector<std::string>* target_;
  bool changed_ = false;
};

// A list whose every occurrence adds one item, taken whole.
class StringArrayValue final : public Value {
 public:
  explicit StringArrayValue(std::vector<std::string>* target) : target_(target) {}
  Status Set(std::string_view text) override;
  std::string String() const override { return "[" + WriteCsvRecord(*target_) + "]"; }
  std::string_view Type() const override { return "stringArray"; }
  const std::vector<std::string>& Get() const { return *target_; }

 private:
  std::vector<std::string>* target_;
  bool changed_ = false;
};

// key=value pairs, several to an occurrence when comma-separated; the first
// occurrence replaces the default, later ones add or overwrite keys.
class StringToStringValue final : public Value {
 public:
  explicit StringToStringValue(std::map<std::string, std::string>* target) : target_(target) {}
  Status Set(std::string_view text) override;
  std::string String() const override;
  std::string_view Type() const override { return "stringToString"; }
  const std::map<std::string, std::string>& Get() const { return *target_; }

 private:
  std::map<std::string, std::string>* target_;
  bool changed_ = false;
};

}  // namespace base::command
