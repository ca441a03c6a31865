// Printf-style formatting with the verbs that the system's messages use:
// %s %d %v %+v %#v %q %T %x %X %f %g %c %t %w %%, with widths, precisions and
// the flags '-', '+', '#', '0' and ' '.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace base {

class Arg;

// A value that knows how to print itself for a verb. Types that are not
// plain scalars provide a free function `FormatArg(const T&)` found by ADL
// that returns an Arg built with Arg::Custom.
struct CustomFormat {
  // Text for %v and %s.
  std::function<std::string()> text;
  // Text for %+v; falls back to `text`.
  std::function<std::string()> plus_text;
  // Text for %#v; falls back to `text`.
  std::function<std::string()> go_syntax;
  // Name for %T.
  std::string type_name;
  // True when the value is an error; %w accepts only those.
  bool is_error = false;
};

// One formatting argument, type-erased.
class Arg {
 public:
  enum class Kind { kNil, kBool, kInt, kUint, kFloat, kString, kBytes, kCustom, kList, kMap };

  Arg() : kind_(Kind::kNil), type_name_("<nil>") {}
  Arg(std::nullptr_t) : Arg() {}  // NOLINT
  Arg(bool v) : kind_(Kind::kBool), b_(v), type_name_("bool") {}  // NOLINT
  Arg(char v) : kind_(Kind::kInt), i_(v), type_name_("int32") {}  // NOLINT
  Arg(int v) : kind_(Kind::kInt), i_(v), type_name_("int") {}  // NOLINT
  Arg(long v) : kind_(Kind::kInt), i_(v), type_name_("int") {}  // NOLINT
  Arg(long long v) : kind_(Kind::kInt), i_(v), type_name_("int64") {}  // NOLINT
  Arg(unsigned v) : kind_(Kind::kUint), u_(v), type_name_("uint") {}  // NOLINT
  Arg(unsigned long v) : kind_(Kind::kUint), u_(v), type_name_("uint") {}  // NOLINT
  Arg(unsigned long long v) : kind_(Kind::kUint), u_(v), type_name_("uint64") {}  // NOLINT
  Arg(float v) : kind_(Kind::kFloat), f_(v), type_name_("float32") {}  // NOLINT
  Arg(double v) : kind_(Kind::kFloat), f_(v), type_name_("float64") {}  // NOLINT
  Arg(const char* v) : kind_(Kind::kString), s_(v ? v : ""), type_name_("string") {}  // NOLINT
  Arg(std::string v) : kind_(Kind::kString), s_(std::move(v)), type_name_("string") {}  // NOLINT
  Arg(std::string_view v) : kind_(Kind::kString), s_(v), type_name_("string") {}  // NOLINT
  Arg(const std::vector<std::string>& v);  // NOLINT
  Arg(const std::map<std::string, std::string>& v);  // NOLINT
  template <class T>
    requires requires(const T& t) { FormatArg(t); }
  Arg(const T& v) : Arg(FormatArg(v)) {}  // NOLINT
  template <class T>
  Arg(const std::optional<T>& v) : Arg(v ? Arg(*v) : Arg()) {}  // NOLINT

  static Arg Custom(CustomFormat custom);
  static Arg Bytes(std::string bytes);
  // Overrides the name that %T prints.
  Arg& WithTypeName(std::string name) {
    type_name_ = std::move(name);
    return *this;
  }

  Kind kind() const { return kind_; }
  bool boolean() const { return b_; }
  int64_t integer() const { return i_; }
  uint64_t unsigned_integer() const { return u_; }
  double floating() const { return f_; }
  const std::string& str() const { return s_; }
  const CustomFormat& custom() const { return *custom_; }
  const std::vector<Arg>& items() const { return items_; }
  const std::string& type_name() const { return type_name_; }

 private:
  Kind kind_;
  bool b_ = false;
  int64_t i_ = 0;
  uint64_t u_ = 0;
  double f_ = 0;
  std::string s_;
  std::shared_ptr<const CustomFormat> custom_;
  std::vector<Arg> items_;  // list elements, or map keys and values interleaved
  std::string type_name_;
};

// Formats `args` by the verbs of `format`. Missing or extra arguments and
// wrong verbs print in the form "%!d(string=x)", "%!s(MISSING)", "%!(EXTRA ...)".
std::string Sprintfv(std::string_view format, const std::vector<Arg>& args);

template <class... Args>
std::string Sprintf(std::string_view format, const Args&... args) {
  return Sprintfv(format, std::vector<Arg>{Arg(args)...});
}

// The indexes of the arguments consumed by each occurrence of `verb`, in order.
std::vector<size_t> VerbArgIndexes(std::string_view format, char verb);

// Quotes `s` as a double-quoted string literal with backslash escapes;
// printable Unicode is kept as it is, invalid UTF-8 bytes become \x escapes.
std::string Quote(std::string_view s);

// Formats a float with the shortest digits that read back to the same value,
// in the %v form: plain for 1e-4 <= |x| < 1e21, else with an exponent.
std::string FormatFloatShortest(double v, char fmt = 'g', int precision = -1);

}  // namespace base
