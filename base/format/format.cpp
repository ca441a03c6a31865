/*
 * Expands a format string and a list of type-erased arguments into text, with mistakes written
 * into the result instead of being raised. Driver walks the format, parses each directive into the
 * flags `f` of one Printer and hands the argument to PrintArg, which picks a printing method by
 * the argument's kind; lists, maps and records come back to PrintArg for their elements with the
 * same verb and flags. Driver and Printer append to the same string, so the order of calls is the
 * order of the text. The public functions differ in how they use the verb and argument pairs that
 * Driver records.
 */
#include "base/format/format.hpp"

#include <algorithm>
#include <tuple>

#include "base/format/formatter.hpp"
#include "base/format/text_internal.hpp"

namespace base {

using format_internal::AppendRune;
using format_internal::DecodeRune;

namespace {

// Numbers in a directive stop being read past this; widths and precisions
// taken from arguments may not exceed it.
constexpr int64_t kMaxNumber = 1000000;

// One Printer serves the whole format, so whatever is set in `f` stays until Driver replaces it.
// `depth` is 0 for an argument itself and grows by one with each level of nesting.
class Printer : public Formatter {
 public:
  explicit Printer(std::string& out) : Formatter(out) {}

  void PrintArg(const Arg& a, char32_t verb, int depth);

 private:
  void BadVerb(const Arg& a, char32_t verb);
  void FmtString(std::string_view s, char32_t verb, const Arg& a);
  void FmtBool(const Arg& a, char32_t verb);
  void Fmt0x64(uint64_t v, bool leading0x);
  void PrintInteger(const Arg& a, char32_t verb);
  void PrintFloat(const Arg& a, char32_t verb);
  void PrintBytes(const Arg& a, char32_t verb, int depth);
  void PrintCustom(const Arg& a, char32_t verb);
  void PrintList(const Arg& a, char32_t verb, int depth);
  void PrintMap(const Arg& a, char32_t verb, int depth);
  void PrintRecord(const Arg& a, char32_t verb, int depth);

  // Set while a wrong verb's value is printed, which must not recurse.
  bool erroring_ = false;
};

void Printer::FmtString(std::string_view s, char32_t verb, const Arg& a) {
  switch (verb) {
    case 'v':
      if (f.sharp_v) {
        FmtQ(s);
      } else {
        FmtS(s);
      }
      return;
    case 's':
      FmtS(s);
      return;
    case 'x':
    case 'X':
      FmtSbx(s, verb == 'X');
      return;
    case 'q':
      FmtQ(s);
      return;
    default:
      BadVerb(a, verb);
  }
}

void Printer::FmtBool(const Arg& a, char32_t verb) {
  if (verb == 't' || verb == 'v') {
    Pad(a.boolean() ? "true" : "false");
  } else {
    BadVerb(a, verb);
  }
}

// `sharp` is borrowed to ask for the 0x prefix and put back afterwards, since the next element
// prints under the same flags.
void Printer::Fmt0x64(uint64_t v, bool leading0x) {
  bool sharp = f.sharp;
  f.sharp = leading0x;
  FmtInteger(v, 16, false, 'v', false);
  f.sharp = sharp;
}

void Printer::PrintInteger(const Arg& a, char32_t verb) {
  bool is_signed = a.kind() == Arg::Kind::kInt;
  uint64_t v = is_signed ? static_cast<uint64_t>(a.integer()) : a.unsigned_integer();
  switch (verb) {
    case 'v':
      // Under %#v unsigned values print in hexadecimal and signed ones in decimal, so 255 gives
      // 0xff as a uint8 but 255 as an int.
      if (f.sharp_v && !is_signed) {
        Fmt0x64(v, true);
      } else {
        FmtInteger(v, 10, is_signed, verb, false);
      }
      return;
    case 'd':
      FmtInteger(v, 10, is_signed, verb, false);
      return;
    case 'b':
      FmtInteger(v, 2, is_signed, verb, false);
      return;
    case 'o':
    case 'O':
      FmtInteger(v, 8, is_signed, verb, false);
      return;
    case 'x':
    case 'X':
      FmtInteger(v, 16, is_signed, verb, verb == 'X');
      return;
    case 'c':
      FmtC(v);
      return;
    case 'q':
      FmtQc(v);
      return;
    case 'U':
      FmtUnicode(v);
      return;
    default:
      BadVerb(a, verb);
  }
}

void Printer::PrintFloat(const Arg& a, char32_t verb) {
  int size = a.is_float32() ? 32 : 64;
  switch (verb) {
    case 'v':
      FmtFloat(a.floating(), size, 'g', -1);
      return;
    case 'b':
    case 'g':
    case 'G':
    case 'x':
    case 'X':
      FmtFloat(a.floating(), size, static_cast<char>(verb), -1);
      return;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
      FmtFloat(a.floating(), size, verb == 'F' ? 'f' : static_cast<char>(verb), 6);
      return;
    default:
      BadVerb(a, verb);
  }
}

void Printer::PrintBytes(const Arg& a, char32_t verb, int depth) {
  const std::string& s = a.str();
  switch (verb) {
    case 'v':
    case 'd':
      if (f.sharp_v) {
        // The top level names the type as written; elements by their kind.
        out_ += depth == 0 ? "[]byte" : a.type_name();
        out_ += '{';
        for (size_t i = 0; i < s.size(); ++i) {
          if (i) out_ += ", ";
          Fmt0x64(static_cast<unsigned char>(s[i]), true);
        }
        out_ += '}';
      } else {
        out_ += '[';
        for (size_t i = 0; i < s.size(); ++i) {
          if (i) out_ += ' ';
          FmtInteger(static_cast<unsigned char>(s[i]), 10, false, verb, false);
        }
        out_ += ']';
      }
      return;
    case 's':
    case 'x':
    case 'X':
    case 'q':
      FmtString(s, verb, a);
      return;
    default:
      // Other verbs apply to each byte as a number.
      out_ += '[';
      for (size_t i = 0; i < s.size(); ++i) {
        if (i) out_ += ' ';
        // Each byte goes back through PrintArg as a uint8, so a verb that integers lack is
        // reported per byte: a single byte of value 1 under %t gives [%!t(uint8=1)].
        PrintArg(Arg(static_cast<unsigned char>(s[i])), verb, depth + 1);
      }
      out_ += ']';
  }
}

void Printer::PrintCustom(const Arg& a, char32_t verb) {
  const CustomFormat& c = a.custom();
  auto text = [&] { return c.text ? c.text() : std::string(); };
  // BadVerb has already printed the type name, so the plain text is used here even when %+v or %#v
  // flags are set.
  if (erroring_) {
    FmtS(text());
    return;
  }
  if (verb == 'w') {
    if (!c.is_error) {
      BadVerb(a, verb);
      return;
    }
    verb = 'v';
  }
  if (f.sharp_v) {
    FmtS(c.go_syntax ? c.go_syntax() : text());
    return;
  }
  switch (verb) {
    case 'v':
    case 's':
    case 'x':
    case 'X':
    case 'q':
      // `plus_text` serves %+v and %+w only; %+s and %+q keep the plain text, because Driver moves
      // the plus flag to `plus_v` for v and w alone.
      FmtString(verb == 'v' && f.plus_v && c.plus_text ? c.plus_text() : text(), verb, a);
      return;
    default:
      BadVerb(a, verb);
  }
}

void Printer::PrintList(const Arg& a, char32_t verb, int depth) {
  const auto& items = a.items();
  if (f.sharp_v) {
    out_ += a.type_name();
    out_ += '{';
  } else {
    out_ += '[';
  }
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out_ += f.sharp_v ? ", " : " ";
    // A wrong verb is reported inside the brackets, once per element, so an empty list shows no
    // error at all.
    PrintArg(items[i], verb, depth + 1);
  }
  out_ += f.sharp_v ? '}' : ']';
}

void Printer::PrintMap(const Arg& a, char32_t verb, int depth) {
  const auto& items = a.items();
  if (f.sharp_v) {
    out_ += a.type_name();
    out_ += '{';
  } else {
    out_ += "map[";
  }
  for (size_t i = 0; i + 1 < items.size(); i += 2) {
    if (i) out_ += f.sharp_v ? ", " : " ";
    PrintArg(items[i], verb, depth + 1);
    out_ += ':';
    PrintArg(items[i + 1], verb, depth + 1);
  }
  out_ += f.sharp_v ? '}' : ']';
}

void Printer::PrintRecord(const Arg& a, char32_t verb, int depth) {
  std::string_view type = a.type_name();
  // The star is replaced by a leading & and dropped from the name, so *pkg.T prints as &pkg.T{...}
  // under %#v and as &{...} otherwise.
  if (!type.empty() && type[0] == '*') {
    out_ += '&';
    type.remove_prefix(1);
  }
  if (f.sharp_v) out_ += type;
  out_ += '{';
  const auto& names = a.field_names();
  const auto& values = a.items();
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out_ += f.sharp_v ? ", " : " ";
    if ((f.plus_v || f.sharp_v) && i < names.size() && !names[i].empty()) {
      out_ += names[i];
      out_ += ':';
    }
    PrintArg(values[i], verb, depth + 1);
  }
  out_ += '}';
}

// The value is printed again with v, a verb that PrintArg handles for all kinds, so the nested
// call can't end up here again. The directive's flags stay in force for it.
void Printer::BadVerb(const Arg& a, char32_t verb) {
  erroring_ = true;
  out_ += "%!";
  AppendRune(out_, verb);
  out_ += '(';
  if (a.kind() == Arg::Kind::kNil) {
    out_ += "<nil>";
  } else {
    out_ += a.type_name();
    out_ += '=';
    PrintArg(a, 'v', 0);
  }
  out_ += ')';
  erroring_ = false;
}

void Printer::PrintArg(const Arg& a, char32_t verb, int depth) {
  // Nil is settled first, as it holds no value for the methods below. Inside a container it prints
  // the same under any verb, while at the top a verb other than T and v is an error, as in
  // %!d(<nil>).
  if (a.kind() == Arg::Kind::kNil) {
    if (depth > 0) {
      // A missing element of a list, map or record.
      out_ += f.sharp_v ? "interface {}(nil)" : "<nil>";
    } else if (verb == 'T' || verb == 'v') {
      Pad("<nil>");
    } else {
      BadVerb(a, verb);
    }
    return;
  }
  if (verb == 'T') {
    FmtS(a.type_name());
    return;
  }
  switch (a.kind()) {
    case Arg::Kind::kNil:
      return;
    case Arg::Kind::kBool:
      FmtBool(a, verb);
      return;
    case Arg::Kind::kInt:
    case Arg::Kind::kUint:
      PrintInteger(a, verb);
      return;
    case Arg::Kind::kFloat:
      PrintFloat(a, verb);
      return;
    case Arg::Kind::kString:
      FmtString(a.str(), verb, a);
      return;
    case Arg::Kind::kBytes:
      PrintBytes(a, verb, depth);
      return;
    case Arg::Kind::kCustom:
      PrintCustom(a, verb);
      return;
    case Arg::Kind::kList:
      PrintList(a, verb, depth);
      return;
    case Arg::Kind::kMap:
      PrintMap(a, verb, depth);
      return;
    case Arg::Kind::kRecord:
      PrintRecord(a, verb, depth);
      return;
  }
}

// Reads the decimal number at s[start]; an absurdly long one swallows the
// rest of the format.
std::tuple<int64_t, bool, size_t> ParseNum(std::string_view s, size_t start, size_t end) {
  if (start >= end) return {0, false, end};
  int64_t num = 0;
  bool isnum = false;
  size_t i = start;
  for (; i < end && s[i] >= '0' && s[i] <= '9'; ++i) {
    // The test runs before the digit is added, so a result may exceed the limit by one digit:
    // 9999999 is returned, while 99999999 is given up with false and `end`.
    if (num > kMaxNumber) return {0, false, end};
    num = num * 10 + (s[i] - '0');
    isnum = true;
  }
  return {num, isnum, i};
}

// The width or precision taken from args[arg_num] by '*'.
std::tuple<int64_t, bool, size_t> IntFromArg(const std::vector<Arg>& args, size_t arg_num) {
  // A missing argument leaves `arg_num` where it is, while an unusable one is still consumed, so
  // the directive's value comes from the argument after it.
  if (arg_num >= args.size()) return {0, false, arg_num};
  const Arg& a = args[arg_num];
  int64_t num = 0;
  bool ok = false;
  if (a.kind() == Arg::Kind::kInt) {
    num = a.integer();
    ok = true;
  } else if (a.kind() == Arg::Kind::kUint && a.unsigned_integer() <= static_cast<uint64_t>(INT64_MAX)) {
    num = static_cast<int64_t>(a.unsigned_integer());
    ok = true;
  }
  if (num > kMaxNumber || num < -kMaxNumber) return {0, false, arg_num + 1};
  return {num, ok, arg_num + 1};
}

// `arg_num` is the next argument to use: an explicit index sets it, and each width, precision or
// value taken moves it on. `good_arg_num` is renewed for each directive, whereas `reordered`, once
// set, lasts for the whole format. `args` is held by reference and must outlive the Driver.
struct Driver {
  std::string_view format;
  const std::vector<Arg>& args;
  // The verb and argument index of every directive that printed an argument.
  std::vector<std::pair<char32_t, size_t>>* consumed;
  size_t arg_num = 0;
  bool reordered = false;
  bool good_arg_num = true;

  // An explicit argument index "[n]" at format[i]; true when one was read.
  bool ArgNumber(size_t& i) {
    if (i >= format.size() || format[i] != '[') return false;
    reordered = true;
    std::string_view rest = format.substr(i);
    size_t close = rest.find(']', 1);
    if (rest.size() < 3 || close == std::string_view::npos) {
      good_arg_num = false;
      i += 1;
      return false;
    }
    auto [index, ok, next] = ParseNum(rest, 1, close);
    i += close + 1;
    if (!ok || next != close) {
      good_arg_num = false;
      return false;
    }
    if (index >= 1 && static_cast<size_t>(index) <= args.size()) {
      arg_num = static_cast<size_t>(index - 1);
      return true;
    }
    // The index was well formed but out of range. Returning true tells the caller that an index
    // stood here, so it doesn't look for another.
    good_arg_num = false;
    return true;
  }

  void Run(std::string& out) {
    Printer p(out);
    const size_t end = format.size();
    for (size_t i = 0; i < end;) {
      good_arg_num = true;
      size_t lasti = i;
      while (i < end && format[i] != '%') ++i;
      out.append(format.substr(lasti, i - lasti));
      if (i >= end) break;
      ++i;
      p.f = FormatFlags{};
      for (; i < end; ++i) {
        char c = format[i];
        if (c == '#') {
          p.f.sharp = true;
        } else if (c == '0') {
          p.f.zero = !p.f.minus;  // zeros pad only on the left
        } else if (c == '+') {
          p.f.plus = true;
        } else if (c == '-') {
          p.f.minus = true;
          p.f.zero = false;
        } else if (c == ' ') {
          p.f.space = true;
        } else {
          break;
        }
      }
      // An index may stand before the width, the precision or the verb. `after_index` tells
      // whether the latest one is still unused: taking a `*` clears it, while plain digits after
      // it are an error. For %[2]*[1]d with the arguments 7 and 5, the width is the second
      // argument, 5, and the value the first, 7.
      bool after_index = ArgNumber(i);
      if (i < end && format[i] == '*') {
        ++i;
        std::tie(p.f.wid, p.f.wid_present, arg_num) = IntFromArg(args, arg_num);
        if (!p.f.wid_present) out += "%!(BADWIDTH)";
        // A negative width from an argument means left alignment, like the minus flag, and so
        // turns zero padding off too.
        if (p.f.wid < 0) {
          p.f.wid = -p.f.wid;
          p.f.minus = true;
          p.f.zero = false;
        }
        after_index = false;
      } else {
        std::tie(p.f.wid, p.f.wid_present, i) = ParseNum(format, i, end);
        if (after_index && p.f.wid_present) good_arg_num = false;  // "%[3]2d"
      }
      if (i + 1 < end && format[i] == '.') {
        ++i;
        if (after_index) good_arg_num = false;  // "%[3].2d"
        after_index = ArgNumber(i);
        if (i < end && format[i] == '*') {
          ++i;
          std::tie(p.f.prec, p.f.prec_present, arg_num) = IntFromArg(args, arg_num);
          // A negative precision counts as absent, so -1 from an argument is reported as
          // %!(BADPREC) and the value prints without one.
          if (p.f.prec < 0) {
            p.f.prec = 0;
            p.f.prec_present = false;
          }
          if (!p.f.prec_present) out += "%!(BADPREC)";
          after_index = false;
        } else {
          std::tie(p.f.prec, p.f.prec_present, i) = ParseNum(format, i, end);
          if (!p.f.prec_present) {
            p.f.prec = 0;
            p.f.prec_present = true;
          }
        }
      }
      if (!after_index) after_index = ArgNumber(i);
      if (i >= end) {
        // The break leaves only the loop, so unused arguments are still reported after this text.
        out += "%!(NOVERB)";
        break;
      }
      format_internal::Rune verb = DecodeRune(format, i);
      i += verb.width;
      if (verb.value == '%') {
        out += '%';
      } else if (!good_arg_num) {
        out += "%!";
        AppendRune(out, verb.value);
        out += "(BADINDEX)";
      } else if (arg_num >= args.size()) {
        out += "%!";
        AppendRune(out, verb.value);
        out += "(MISSING)";
      } else {
        // Recorded before printing, so a %w whose argument is not an error is listed as well.
        if (consumed) consumed->emplace_back(verb.value, arg_num);
        // For v and w the flags # and + choose a form of the whole value. Moving them to their own
        // fields keeps them from also acting as number flags on the elements.
        if (verb.value == 'w' || verb.value == 'v') {
          p.f.sharp_v = p.f.sharp;
          p.f.sharp = false;
          p.f.plus_v = p.f.plus;
          p.f.plus = false;
        }
        p.PrintArg(args[arg_num], verb.value, 0);
        ++arg_num;
      }
    }
    // Unused arguments are reported, unless indexes made the order free.
    if (!reordered && arg_num < args.size()) {
      // The last directive's flags would otherwise shape these values too.
      p.f = FormatFlags{};
      out += "%!(EXTRA ";
      for (size_t k = arg_num; k < args.size(); ++k) {
        if (k > arg_num) out += ", ";
        if (args[k].kind() == Arg::Kind::kNil) {
          out += "<nil>";
        } else {
          out += args[k].type_name();
          out += '=';
          p.PrintArg(args[k], 'v', 0);
        }
      }
      out += ')';
    }
  }
};

}  // namespace

std::string Sprintfv(std::string_view format, const std::vector<Arg>& args, std::vector<size_t>* wrapped) {
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  std::vector<std::pair<char32_t, size_t>> consumed;
  // Pairs are collected only on request; without `wrapped` the list stays empty, so the loop below
  // never touches the null pointer.
  Driver{format, args, wrapped ? &consumed : nullptr}.Run(out);
  for (const auto& [verb, index] : consumed) {
    if (verb == 'w') wrapped->push_back(index);
  }
  return out;
}

std::string Sprintfv(std::string_view format, const std::vector<Arg>& args) {
  return Sprintfv(format, args, nullptr);
}

std::vector<size_t> VerbArgIndexes(std::string_view format, char verb) {
  // Stand-in integers, enough for every directive to take a width, a
  // precision and a value.
  size_t directives = static_cast<size_t>(std::count(format.begin(), format.end(), '%'));
  std::vector<Arg> args(3 * directives, Arg(0));
  std::vector<std::pair<char32_t, size_t>> consumed;
  std::string sink;
  // The text is thrown away. Driver records a verb before PrintArg can reject it, so %s counts
  // here even though the argument is an integer.
  Driver{format, args, &consumed}.Run(sink);
  std::vector<size_t> result;
  for (const auto& [v, index] : consumed) {
    if (v == static_cast<unsigned char>(verb)) result.push_back(index);
  }
  return result;
}

}  // namespace base
