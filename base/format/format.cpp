#include "base/format/format.hpp"

#include <algorithm>
#include <tuple>

#include "base/format/text_internal.hpp"

namespace base {

using format_internal::AppendRune;
using format_internal::DecodeRune;
using format_internal::RuneCount;

namespace {

// Numbers in a directive stop being read past this; widths and precisions
// taken from arguments may not exceed it.
constexpr int64_t kMaxNumber = 1000000;

struct Flags {
  bool minus = false, plus = false, sharp = false, zero = false, space = false;
  // %+v and %#v: set at the top level and carried into elements.
  bool plus_v = false, sharp_v = false;
  bool wid_present = false, prec_present = false;
  int64_t wid = 0, prec = 0;
};

class Printer {
 public:
  explicit Printer(std::string& out) : out_(out) {}

  Flags f;

  void PrintArg(const Arg& a, char32_t verb, int depth);

 private:
  void BadVerb(const Arg& a, char32_t verb);
  void WritePadding(int64_t n);
  void Pad(std::string_view s);
  void FmtS(std::string_view s);
  void FmtQ(std::string_view s);
  void FmtSbx(std::string_view s, bool upper);
  void FmtString(std::string_view s, char32_t verb, const Arg& a);
  void FmtBool(const Arg& a, char32_t verb);
  void FmtInteger(uint64_t u, int base, bool is_signed, char32_t verb, bool upper);
  void Fmt0x64(uint64_t v, bool leading0x);
  void FmtUnicode(uint64_t u);
  void PrintInteger(const Arg& a, char32_t verb);
  void FmtFloat(double v, int size, char verb, int prec);
  void PrintFloat(const Arg& a, char32_t verb);
  void PrintBytes(const Arg& a, char32_t verb, int depth);
  void PrintCustom(const Arg& a, char32_t verb);
  void PrintList(const Arg& a, char32_t verb, int depth);
  void PrintMap(const Arg& a, char32_t verb, int depth);
  void PrintRecord(const Arg& a, char32_t verb, int depth);

  std::string& out_;
  // Set while a wrong verb's value is printed, which must not recurse.
  bool erroring_ = false;
};

void Printer::WritePadding(int64_t n) {
  if (n <= 0) return;
  out_.append(static_cast<size_t>(n), f.zero ? '0' : ' ');
}

void Printer::Pad(std::string_view s) {
  if (!f.wid_present || f.wid == 0) {
    out_ += s;
    return;
  }
  int64_t width = f.wid - static_cast<int64_t>(RuneCount(s));
  if (!f.minus) {
    WritePadding(width);
    out_ += s;
  } else {
    out_ += s;
    WritePadding(width);
  }
}

// Precision cuts texts to that many code points.
std::string_view Truncate(std::string_view s, const Flags& f) {
  if (!f.prec_present) return s;
  int64_t n = f.prec;
  for (size_t i = 0; i < s.size(); i += DecodeRune(s, i).width) {
    if (--n < 0) return s.substr(0, i);
  }
  return s;
}

void Printer::FmtS(std::string_view s) { Pad(Truncate(s, f)); }

void Printer::FmtQ(std::string_view s) {
  s = Truncate(s, f);
  if (f.sharp && format_internal::CanBackquote(s)) {
    Pad("`" + std::string(s) + "`");
    return;
  }
  Pad(format_internal::QuoteWith(s, '"', f.plus));
}

// Hexadecimal bytes: "6869", "% x" spaces them, "%#x" adds 0x.
void Printer::FmtSbx(std::string_view s, bool upper) {
  const char* digits = upper ? "0123456789ABCDEFX" : "0123456789abcdefx";
  int64_t length = static_cast<int64_t>(s.size());
  if (f.prec_present && f.prec < length) length = f.prec;
  int64_t width = 2 * length;
  if (width > 0) {
    if (f.space) {
      if (f.sharp) width *= 2;
      width += length - 1;
    } else if (f.sharp) {
      width += 2;
    }
  } else {
    if (f.wid_present) WritePadding(f.wid);
    return;
  }
  if (f.wid_present && f.wid > width && !f.minus) WritePadding(f.wid - width);
  if (f.sharp) {
    out_ += '0';
    out_ += digits[16];
  }
  for (int64_t i = 0; i < length; ++i) {
    if (f.space && i > 0) {
      out_ += ' ';
      if (f.sharp) {
        out_ += '0';
        out_ += digits[16];
      }
    }
    unsigned char c = static_cast<unsigned char>(s[static_cast<size_t>(i)]);
    out_ += digits[c >> 4];
    out_ += digits[c & 0xF];
  }
  if (f.wid_present && f.wid > width && f.minus) WritePadding(f.wid - width);
}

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

void Printer::FmtInteger(uint64_t u, int base, bool is_signed, char32_t verb, bool upper) {
  const char* digits = upper ? "0123456789ABCDEFX" : "0123456789abcdefx";
  bool negative = is_signed && static_cast<int64_t>(u) < 0;
  if (negative) u = 0 - u;
  // Leading zeros come from a precision or, without one, from the '0' flag.
  int64_t prec = 0;
  if (f.prec_present) {
    prec = f.prec;
    if (prec == 0 && u == 0) {
      bool zero = f.zero;
      f.zero = false;
      WritePadding(f.wid);
      f.zero = zero;
      return;
    }
  } else if (f.zero && f.wid_present) {
    prec = f.wid;
    if (negative || f.plus || f.space) --prec;
  }
  std::string buf;  // built backwards
  do {
    buf += digits[u % static_cast<unsigned>(base)];
    u /= static_cast<unsigned>(base);
  } while (u != 0);
  while (static_cast<int64_t>(buf.size()) < prec) buf += '0';
  if (f.sharp) {
    if (base == 2) {
      buf += "b0";
    } else if (base == 8 && buf.back() != '0') {
      buf += '0';
    } else if (base == 16) {
      buf += digits[16];
      buf += '0';
    }
  }
  if (verb == 'O') buf += "o0";
  if (negative) {
    buf += '-';
  } else if (f.plus) {
    buf += '+';
  } else if (f.space) {
    buf += ' ';
  }
  std::reverse(buf.begin(), buf.end());
  bool zero = f.zero;
  f.zero = false;
  Pad(buf);
  f.zero = zero;
}

void Printer::Fmt0x64(uint64_t v, bool leading0x) {
  bool sharp = f.sharp;
  f.sharp = leading0x;
  FmtInteger(v, 16, false, 'v', false);
  f.sharp = sharp;
}

// "U+0041", and with '#' "U+0041 'A'" for printable code points.
void Printer::FmtUnicode(uint64_t u) {
  int64_t prec = 4;
  if (f.prec_present && f.prec > 4) prec = f.prec;
  std::string hex;
  for (uint64_t v = u;; v >>= 4) {
    hex += "0123456789ABCDEF"[v & 0xF];
    if (v < 16) break;
  }
  while (static_cast<int64_t>(hex.size()) < prec) hex += '0';
  std::reverse(hex.begin(), hex.end());
  std::string s = "U+" + hex;
  if (f.sharp && u <= format_internal::kMaxRune && IsPrint(static_cast<char32_t>(u))) {
    s += " '";
    AppendRune(s, static_cast<char32_t>(u));
    s += '\'';
  }
  bool zero = f.zero;
  f.zero = false;
  Pad(s);
  f.zero = zero;
}

void Printer::PrintInteger(const Arg& a, char32_t verb) {
  bool is_signed = a.kind() == Arg::Kind::kInt;
  uint64_t v = is_signed ? static_cast<uint64_t>(a.integer()) : a.unsigned_integer();
  auto rune = [&] {
    return v > format_internal::kMaxRune ? format_internal::kRuneError : static_cast<char32_t>(v);
  };
  switch (verb) {
    case 'v':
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
    case 'c': {
      std::string s;
      AppendRune(s, rune());
      Pad(s);
      return;
    }
    case 'q':
      Pad(format_internal::QuoteRune(rune(), f.plus));
      return;
    case 'U':
      FmtUnicode(v);
      return;
    default:
      BadVerb(a, verb);
  }
}

void Printer::FmtFloat(double v, int size, char verb, int prec) {
  if (f.prec_present) prec = static_cast<int>(f.prec);
  // A sign goes first; it is dropped again below when not wanted.
  std::string num = "+" + FormatFloatShortest(v, verb, prec, size);
  if (num[1] == '-' || num[1] == '+') {
    num.erase(0, 1);
  } else {
    num[0] = '+';
  }
  if (f.space && num[0] == '+' && !f.plus) num[0] = ' ';
  if (num[1] == 'I' || num[1] == 'N') {
    // Infinities and NaN are never padded with zeros.
    bool zero = f.zero;
    f.zero = false;
    if (num[1] == 'N' && !f.space && !f.plus) num.erase(0, 1);
    Pad(num);
    f.zero = zero;
    return;
  }
  if (f.sharp && verb != 'b') {
    // Keep the point and, for %g, pad to the precision with zeros.
    int digits = 0;
    if (verb == 'v' || verb == 'g' || verb == 'G' || verb == 'x') digits = prec < 0 ? 6 : prec;
    std::string tail;
    bool has_point = false, saw_nonzero = false;
    for (size_t i = 1; i < num.size(); ++i) {
      char c = num[i];
      if (c == '.') {
        has_point = true;
        continue;
      }
      if (c == 'p' || c == 'P' || ((c == 'e' || c == 'E') && verb != 'x' && verb != 'X')) {
        tail = num.substr(i);
        num.resize(i);
        break;
      }
      if (c != '0') saw_nonzero = true;
      if (saw_nonzero) --digits;
    }
    if (!has_point) {
      if (num.size() == 2 && num[1] == '0') --digits;
      num += '.';
    }
    if (digits > 0) num.append(static_cast<size_t>(digits), '0');
    num += tail;
  }
  if (f.plus || num[0] != '+') {
    if (f.zero && f.wid_present && f.wid > static_cast<int64_t>(num.size())) {
      out_ += num[0];
      WritePadding(f.wid - static_cast<int64_t>(num.size()));
      out_.append(num, 1);
      return;
    }
    Pad(num);
    return;
  }
  Pad(std::string_view(num).substr(1));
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
        PrintArg(Arg(static_cast<unsigned char>(s[i])), verb, depth + 1);
      }
      out_ += ']';
  }
}

void Printer::PrintCustom(const Arg& a, char32_t verb) {
  const CustomFormat& c = a.custom();
  auto text = [&] { return c.text ? c.text() : std::string(); };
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
    if (num > kMaxNumber) return {0, false, end};
    num = num * 10 + (s[i] - '0');
    isnum = true;
  }
  return {num, isnum, i};
}

// The width or precision taken from args[arg_num] by '*'.
std::tuple<int64_t, bool, size_t> IntFromArg(const std::vector<Arg>& args, size_t arg_num) {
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
      p.f = Flags{};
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
      bool after_index = ArgNumber(i);
      if (i < end && format[i] == '*') {
        ++i;
        std::tie(p.f.wid, p.f.wid_present, arg_num) = IntFromArg(args, arg_num);
        if (!p.f.wid_present) out += "%!(BADWIDTH)";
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
        if (consumed) consumed->emplace_back(verb.value, arg_num);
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
      p.f = Flags{};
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
  Driver{format, args, &consumed}.Run(sink);
  std::vector<size_t> result;
  for (const auto& [v, index] : consumed) {
    if (v == static_cast<unsigned char>(verb)) result.push_back(index);
  }
  return result;
}

}  // namespace base
