// Printf-style formatting with the verbs, flags and texts of the reference
// formatting library, so that messages in code read like the texts they
// must produce.
//
// Directives: '%', flags ('+' sign, '-' left, '#' alternate, ' ' space for
// a sign, '0' zero padding), an optional explicit argument index "[n]", a
// width and a precision (numbers, or '*' to take them from the arguments),
// and a verb:
//   %v default form (%+v adds record field names, %#v the source-literal
//      form), %T type name, %% a percent sign,
//   %t booleans,
//   %d %b %o %O %x %X %c %q %U integers,
//   %e %E %f %F %g %G %x %X %b floats,
//   %s %q %x %X strings and byte strings,
//   %w an error (the text of the error; Errorf also wraps it).
// Widths and precisions count characters (UTF-8 code points), not bytes.
// Lists print as "[a b]", maps as "map[k:v]" in ascending key order, records
// as "{a b}" ("{Name:a Age:b}" under %+v); the verb applies to each element.
// Mistakes print in place: "%!d(string=x)" (wrong verb), "%!s(MISSING)",
// "%!(EXTRA int=1, string=x)", "%!d(BADINDEX)", "%!(BADWIDTH)",
// "%!(BADPREC)", "%!(NOVERB)".
//
// Any type prints through an `Arg`. Besides the scalar and container types
// that Arg takes directly, a type opts in with a free function found by
// argument-dependent lookup:
//
//   namespace app {
//   struct Version { int major, minor; };
//   base::Arg FormatArg(const Version& v) {   // prints as "1.2", %T "app.Version"
//     return base::Arg(base::Sprintf("%d.%d", v.major, v.minor)).WithTypeName("app.Version");
//   }
//   }
//
// FormatArg may return any Arg: a scalar with its own type name, Arg::List,
// Arg::Map, Arg::Record (a record printed field by field), or Arg::Custom
// for a value whose printed form is one text (as errors are).
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace base {

class Arg;

// Types that an Arg can be made from.
template <class T>
concept Formattable = std::is_constructible_v<Arg, const T&>;

// A value that prints as one text: %v, %s, %q, %x and %X format that text;
// other verbs are wrong verbs for it.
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
  // The value itself, for code that needs it back (Errorf takes the errors
  // that %w wraps from here).
  std::any value;
};

// One formatting argument, type-erased.
class Arg {
 public:
  enum class Kind { kNil, kBool, kInt, kUint, kFloat, kString, kBytes, kCustom, kList, kMap, kRecord };

  Arg() : kind_(Kind::kNil), type_name_("<nil>") {}
  Arg(std::nullptr_t) : Arg() {}                                                        // NOLINT
  Arg(bool v) : kind_(Kind::kBool), b_(v), type_name_("bool") {}                        // NOLINT
  Arg(char v) : kind_(Kind::kInt), i_(v), type_name_("int32") {}                        // NOLINT
  Arg(signed char v) : kind_(Kind::kInt), i_(v), type_name_("int8") {}                  // NOLINT
  Arg(short v) : kind_(Kind::kInt), i_(v), type_name_("int16") {}                       // NOLINT
  Arg(int v) : kind_(Kind::kInt), i_(v), type_name_("int") {}                           // NOLINT
  Arg(long v) : kind_(Kind::kInt), i_(v), type_name_("int") {}                          // NOLINT
  Arg(long long v) : kind_(Kind::kInt), i_(v), type_name_("int64") {}                   // NOLINT
  Arg(unsigned char v) : kind_(Kind::kUint), u_(v), type_name_("uint8") {}              // NOLINT
  Arg(unsigned short v) : kind_(Kind::kUint), u_(v), type_name_("uint16") {}            // NOLINT
  Arg(unsigned v) : kind_(Kind::kUint), u_(v), type_name_("uint") {}                    // NOLINT
  Arg(unsigned long v) : kind_(Kind::kUint), u_(v), type_name_("uint") {}               // NOLINT
  Arg(unsigned long long v) : kind_(Kind::kUint), u_(v), type_name_("uint64") {}        // NOLINT
  Arg(float v) : kind_(Kind::kFloat), f_(v), float32_(true), type_name_("float32") {}   // NOLINT
  Arg(double v) : kind_(Kind::kFloat), f_(v), type_name_("float64") {}                  // NOLINT
  Arg(const char* v) : kind_(Kind::kString), s_(v ? v : ""), type_name_("string") {}    // NOLINT
  Arg(std::string v) : kind_(Kind::kString), s_(std::move(v)), type_name_("string") {}  // NOLINT
  Arg(std::string_view v) : kind_(Kind::kString), s_(v), type_name_("string") {}        // NOLINT
  Arg(const std::vector<std::string>& v);                                               // NOLINT
  Arg(const std::map<std::string, std::string>& v);                                     // NOLINT
  template <class T>
  requires requires(const T& t) { FormatArg(t); }
  Arg(const T& v) : Arg(FormatArg(v)) {}  // NOLINT
  template <class T>
  Arg(const std::optional<T>& v) : Arg(v ? Arg(*v) : Arg()) {}  // NOLINT
  // Lists of other element types; %T is "[]" and the element's type name.
  template <Formattable T>
  Arg(const std::vector<T>& v) : Arg(List({}, "[]" + ElementTypeName<T>())) {  // NOLINT
    for (const T& e : v) items_.emplace_back(e);
  }
  // Maps with text keys and other value types; already in key order.
  template <Formattable V>
  Arg(const std::map<std::string, V>& m) : Arg(List({}, "map[string]" + ElementTypeName<V>())) {  // NOLINT
    kind_ = Kind::kMap;
    for (const auto& [k, v] : m) {
      items_.emplace_back(k);
      items_.emplace_back(v);
    }
  }

  static Arg Custom(CustomFormat custom);
  static Arg Bytes(std::string bytes);
  // A list of any values (%T "[]interface {}" unless named).
  static Arg List(std::vector<Arg> items, std::string type_name = "[]interface {}");
  // A map of any keys and values, printed in ascending key order (numbers
  // by value, texts byte-wise); %T "map[string]interface {}" unless named.
  static Arg Map(std::vector<std::pair<Arg, Arg>> entries, std::string type_name = "map[string]interface {}");
  // A record: "{a 1}" for %v, "{Name:a Age:1}" for %+v and
  // `pkg.T{Name:"a", Age:1}` for %#v. A type name that starts with '*'
  // marks a reference to a record, printed with a leading '&'.
  static Arg Record(std::string type_name, std::vector<std::pair<std::string, Arg>> fields);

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
  // True for 32-bit floats, whose shortest form has fewer digits.
  bool is_float32() const { return float32_; }
  const std::string& str() const { return s_; }
  const CustomFormat& custom() const { return *custom_; }
  // List elements; map keys and values interleaved; record field values.
  const std::vector<Arg>& items() const { return items_; }
  // Record field names, parallel to items().
  const std::vector<std::string>& field_names() const { return field_names_; }
  const std::string& type_name() const { return type_name_; }

 private:
  template <class T>
  static std::string ElementTypeName() {
    if constexpr (!std::is_same_v<T, Arg> && std::is_default_constructible_v<T>) {
      return Arg(T{}).type_name();
    } else {
      return "interface {}";
    }
  }

  Kind kind_;
  bool b_ = false;
  int64_t i_ = 0;
  uint64_t u_ = 0;
  double f_ = 0;
  bool float32_ = false;
  std::string s_;
  std::shared_ptr<const CustomFormat> custom_;
  std::vector<Arg> items_;
  std::vector<std::string> field_names_;
  std::string type_name_;
};

// Formats `args` by the directives of `format`.
std::string Sprintfv(std::string_view format, const std::vector<Arg>& args);

// As above, and appends to `wrapped` the index of the argument of every %w
// directive that had one, in the order of the directives.
std::string Sprintfv(std::string_view format, const std::vector<Arg>& args, std::vector<size_t>* wrapped);

template <class... Args>
std::string Sprintf(std::string_view format, const Args&... args) {
  return Sprintfv(format, std::vector<Arg>{Arg(args)...});
}

// The indexes of the arguments consumed by each occurrence of `verb`, in
// order, assuming every argument is present.
std::vector<size_t> VerbArgIndexes(std::string_view format, char verb);

// Quotes `s` as a double-quoted literal: backslash escapes for '"', '\\' and
// the control characters (\a \b \f \n \r \t \v, else \xHH); printable
// characters kept as they are; other code points as \uHHHH or \UHHHHHHHH;
// bytes that are not UTF-8 as \xHH.
std::string Quote(std::string_view s);

// True for the code points that Quote keeps: letters, marks, numbers,
// punctuation, symbols (Unicode 15.0) and the ASCII space.
bool IsPrint(char32_t r);

// Formats a float like the reference library's FormatFloat with 64 or 32
// bits: `fmt` is 'e', 'E', 'f', 'g', 'G', 'x', 'X' or 'b'; a negative
// `precision` asks for the fewest digits that read back as the same value.
// The defaults give the %v form: plain when the decimal exponent lies in
// -4..5 ("0.0001", "123456"), else with a signed exponent of at least two
// digits ("1e+06", "1e-05").
std::string FormatFloatShortest(double v, char fmt = 'g', int precision = -1, int bit_size = 64);

}  // namespace base
