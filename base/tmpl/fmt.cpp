#include "base/tmpl/fmt.hpp"

#include <cmath>

#include "base/tmpl/limits.hpp"
#include "base/tmpl/strconv.hpp"
#include "base/tmpl/unicode.hpp"

namespace base::tmpl {

namespace {

constexpr char kLowerDigits[] = "0123456789abcdefx";
constexpr char kUpperDigits[] = "0123456789ABCDEFX";
constexpr int kMaxNum = 1000000;

struct Flags {
  bool plus = false, minus = false, sharp = false, space = false, zero = false;
  bool plus_v = false, sharp_v = false;
  bool wid_present = false, prec_present = false;
  int wid = 0, prec = 0;
};

size_t RuneCount(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) i += unicode::DecodeRune(s.substr(i)).width;
  return n;
}

class Printer {
 public:
  std::string& buf;
  Flags f;

  explicit Printer(std::string& out) : buf(out) {}

  void Checked() {
    if (buf.size() > CurrentLimits().max_bytes) CheckBytes(buf.size());
  }

  void WritePadding(int n) {
    if (n <= 0) return;
    CheckBytes(buf.size() + static_cast<size_t>(n));
    buf.append(static_cast<size_t>(n), f.zero ? '0' : ' ');
  }

  void Pad(std::string_view s) {
    if (!f.wid_present || f.wid == 0) {
      buf.append(s);
      Checked();
      return;
    }
    int width = f.wid - static_cast<int>(RuneCount(s));
    if (!f.minus) {
      WritePadding(width);
      buf.append(s);
    } else {
      buf.append(s);
      WritePadding(width);
    }
    Checked();
  }

  std::string Truncate(std::string_view s) const {
    if (f.prec_present) {
      size_t i = 0;
      int n = 0;
      while (i < s.size()) {
        if (n >= f.prec) return std::string(s.substr(0, i));
        i += unicode::DecodeRune(s.substr(i)).width;
        ++n;
      }
    }
    return std::string(s);
  }

  void FmtS(std::string_view s) { Pad(Truncate(s)); }

  void FmtQ(std::string_view s) {
    std::string t = Truncate(s);
    if (f.sharp && CanBackquote(t)) {
      Pad("`" + t + "`");
      return;
    }
    Pad(QuoteString(t, f.plus));
  }

  void FmtSx(std::string_view s, const char* digits) {
    size_t length = s.size();
    if (f.prec_present && static_cast<size_t>(f.prec) < length) length = static_cast<size_t>(f.prec);
    size_t width = 2 * length;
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
    if (f.wid_present && f.wid > static_cast<int>(width) && !f.minus)
      WritePadding(f.wid - static_cast<int>(width));
    if (f.sharp) {
      buf += '0';
      buf += digits[16];
    }
    for (size_t i = 0; i < length; ++i) {
      if (f.space && i > 0) {
        buf += ' ';
        if (f.sharp) {
          buf += '0';
          buf += digits[16];
        }
      }
      auto c = static_cast<unsigned char>(s[i]);
      buf += digits[c >> 4];
      buf += digits[c & 0xF];
    }
    if (f.wid_present && f.wid > static_cast<int>(width) && f.minus)
      WritePadding(f.wid - static_cast<int>(width));
    Checked();
  }

  void FmtInteger(uint64_t u, int base, bool is_signed, char verb, const char* digits) {
    bool negative = is_signed && static_cast<int64_t>(u) < 0;
    if (negative) u = 0 - u;
    int prec = 0;
    if (f.prec_present) {
      prec = f.prec;
      if (prec == 0 && u == 0) {
        bool old = f.zero;
        f.zero = false;
        WritePadding(f.wid);
        f.zero = old;
        return;
      }
    } else if (f.zero && f.wid_present) {
      prec = f.wid;
      if (negative || f.plus || f.space) --prec;
    }
    std::string d;
    do {
      d += digits[u % static_cast<uint64_t>(base)];
      u /= static_cast<uint64_t>(base);
    } while (u != 0);
    if (static_cast<int>(d.size()) < prec) {
      CheckBytes(static_cast<size_t>(prec));
      d.append(static_cast<size_t>(prec) - d.size(), '0');
    }
    if (f.sharp) {
      switch (base) {
        case 2:
          d += "b0";
          break;
        case 8:
          if (d.back() != '0') d += '0';
          break;
        case 16:
          d += digits[16];
          d += '0';
          break;
      }
    }
    if (verb == 'O') d += "o0";
    if (negative) {
      d += '-';
    } else if (f.plus) {
      d += '+';
    } else if (f.space) {
      d += ' ';
    }
    std::string s(d.rbegin(), d.rend());
    bool old = f.zero;
    f.zero = false;
    Pad(s);
    f.zero = old;
  }

  void FmtC(uint64_t c) {
    char32_t r = c > unicode::kMaxRune ? unicode::kReplacement : static_cast<char32_t>(c);
    std::string s;
    unicode::AppendRune(s, r);
    Pad(s);
  }

  void FmtQc(uint64_t c) {
    int64_t r = c > unicode::kMaxRune ? static_cast<int64_t>(unicode::kReplacement) : static_cast<int64_t>(c);
    Pad(QuoteRune(r, f.plus));
  }

  void FmtUnicode(uint64_t u) {
    int prec = 4;
    if (f.prec_present && f.prec > 4) prec = f.prec;
    std::string hex;
    uint64_t v = u;
    do {
      hex += kUpperDigits[v & 0xF];
      v >>= 4;
    } while (v != 0);
    if (static_cast<int>(hex.size()) < prec) hex.append(static_cast<size_t>(prec) - hex.size(), '0');
    std::string s = "U+" + std::string(hex.rbegin(), hex.rend());
    if (f.sharp && u <= unicode::kMaxRune && unicode::IsPrint(static_cast<char32_t>(u))) {
      s += " '";
      unicode::AppendRune(s, static_cast<char32_t>(u));
      s += "'";
    }
    bool old = f.zero;
    f.zero = false;
    Pad(s);
    f.zero = old;
  }

  void FmtFloat(double v, char verb, int prec) {
    if (f.prec_present) prec = f.prec;
    std::string num = FormatFloat(v, verb, prec);
    if (num[0] != '-' && num[0] != '+') num.insert(0, 1, '+');
    if (f.space && num[0] == '+' && !f.plus) num[0] = ' ';
    if (num[1] == 'I' || num[1] == 'N') {
      bool old = f.zero;
      f.zero = false;
      if (num[1] == 'N' && !f.space && !f.plus) num.erase(0, 1);
      Pad(num);
      f.zero = old;
      return;
    }
    if (f.sharp && verb != 'b') {
      int digits = 0;
      if (verb == 'v' || verb == 'g' || verb == 'G' || verb == 'x') {
        digits = prec;
        if (digits == -1) digits = 6;
      }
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
      while (digits > 0) {
        num += '0';
        --digits;
      }
      num += tail;
    }
    if (f.plus || num[0] != '+') {
      if (f.zero && f.wid_present && f.wid > static_cast<int>(num.size())) {
        buf += num[0];
        WritePadding(f.wid - static_cast<int>(num.size()));
        buf.append(num, 1);
        return;
      }
      Pad(num);
      return;
    }
    Pad(std::string_view(num).substr(1));
  }

  void BadVerb(const Value& v, char32_t verb, bool top_nil) {
    buf += "%!";
    unicode::AppendRune(buf, verb);
    buf += '(';
    if (top_nil) {
      buf += "<nil>";
    } else {
      buf += TypeName(v);
      buf += '=';
      // The flags of the directive still apply, as in %!d(string=   hi).
      PrintValue(v, 'v', 0);
    }
    buf += ')';
  }

  void PrintBool(const Value& v, char32_t verb) {
    if (verb == 't' || verb == 'v') {
      Pad(v.boolean() ? "true" : "false");
    } else {
      BadVerb(v, verb, false);
    }
  }

  void PrintInteger(const Value& v, uint64_t u, bool is_signed, char32_t verb) {
    switch (verb) {
      case 'v':
      case 'd':
        FmtInteger(u, 10, is_signed, static_cast<char>(verb), kLowerDigits);
        break;
      case 'b':
        FmtInteger(u, 2, is_signed, 'b', kLowerDigits);
        break;
      case 'o':
      case 'O':
        FmtInteger(u, 8, is_signed, static_cast<char>(verb), kLowerDigits);
        break;
      case 'x':
        FmtInteger(u, 16, is_signed, 'x', kLowerDigits);
        break;
      case 'X':
        FmtInteger(u, 16, is_signed, 'X', kUpperDigits);
        break;
      case 'c':
        FmtC(u);
        break;
      case 'q':
        FmtQc(u);
        break;
      case 'U':
        FmtUnicode(u);
        break;
      default:
        BadVerb(v, verb, false);
    }
  }

  void PrintFloat(const Value& v, char32_t verb) {
    switch (verb) {
      case 'v':
        FmtFloat(v.floating(), 'g', -1);
        break;
      case 'b':
      case 'g':
      case 'G':
      case 'x':
      case 'X':
        FmtFloat(v.floating(), static_cast<char>(verb), -1);
        break;
      case 'f':
      case 'e':
      case 'E':
      case 'F':
        FmtFloat(v.floating(), static_cast<char>(verb), 6);
        break;
      default:
        BadVerb(v, verb, false);
    }
  }

  void PrintComplex(const Value& v, char32_t verb) {
    switch (verb) {
      case 'v':
      case 'b':
      case 'g':
      case 'G':
      case 'x':
      case 'X':
      case 'f':
      case 'F':
      case 'e':
      case 'E': {
        char fv = verb == 'v' ? 'g' : static_cast<char>(verb);
        int prec = (verb == 'f' || verb == 'F' || verb == 'e' || verb == 'E') ? 6 : -1;
        bool old_plus = f.plus;
        buf += '(';
        FmtFloat(v.complex().real(), fv, prec);
        f.plus = true;
        FmtFloat(v.complex().imag(), fv, prec);
        buf += "i)";
        f.plus = old_plus;
        break;
      }
      default:
        BadVerb(v, verb, false);
    }
  }

  void PrintString(const Value& v, const std::string& s, char32_t verb) {
    switch (verb) {
      case 'v':
        if (f.sharp_v) {
          FmtQ(s);
        } else {
          FmtS(s);
        }
        break;
      case 's':
        FmtS(s);
        break;
      case 'x':
        FmtSx(s, kLowerDigits);
        break;
      case 'X':
        FmtSx(s, kUpperDigits);
        break;
      case 'q':
        FmtQ(s);
        break;
      default:
        BadVerb(v, verb, false);
    }
  }

  // Records with a text form answer v, s, x, X and q with it.
  bool HandleText(const Value& v, char32_t verb) {
    if (v.kind() != Kind::kRecord) return false;
    auto text = v.record().Text();
    if (!text) return false;
    switch (verb) {
      case 'v':
      case 's':
      case 'x':
      case 'X':
      case 'q':
        PrintString(Value::String(*text), *text, verb);
        return true;
      default:
        return false;
    }
  }

  void PrintValue(const Value& v, char32_t verb, int depth) {
    CheckStack();
    if (depth > 0 && HandleText(v, verb)) return;
    switch (v.kind()) {
      case Kind::kNoValue:
      case Kind::kNull:
        if (depth == 0) {
          BadVerb(v, verb, true);
        } else {
          // Go prints a nil element as <nil> whatever the verb.
          buf += "<nil>";
        }
        break;
      case Kind::kBool:
        PrintBool(v, verb);
        break;
      case Kind::kInt:
        PrintInteger(v, static_cast<uint64_t>(v.integer()), true, verb);
        break;
      case Kind::kUint:
        PrintInteger(v, v.unsigned_integer(), false, verb);
        break;
      case Kind::kFloat:
        PrintFloat(v, verb);
        break;
      case Kind::kComplex:
        PrintComplex(v, verb);
        break;
      case Kind::kString:
        PrintString(v, v.str(), verb);
        break;
      case Kind::kList: {
        buf += '[';
        bool first = true;
        for (const auto& e : v.items()) {
          if (!first) buf += ' ';
          first = false;
          PrintValue(e, verb, depth + 1);
          Checked();
        }
        buf += ']';
        break;
      }
      case Kind::kMap: {
        buf += "map[";
        bool first = true;
        for (const auto& [k, e] : v.map().entries) {
          if (!first) buf += ' ';
          first = false;
          PrintString(Value::String(k), k, verb);
          buf += ':';
          PrintValue(e, verb, depth + 1);
          Checked();
        }
        buf += ']';
        break;
      }
      case Kind::kRecord: {
        buf += '{';
        bool first = true;
        for (const auto& e : v.record().FieldValues()) {
          if (!first) buf += ' ';
          first = false;
          PrintValue(e, verb, depth + 1);
        }
        buf += '}';
        Checked();
        break;
      }
    }
  }

  void PrintArg(const Value& v, char32_t verb) {
    if (v.IsNil()) {
      if (verb == 'T' || verb == 'v') {
        Pad("<nil>");
      } else {
        BadVerb(v, verb, true);
      }
      return;
    }
    if (verb == 'T') {
      FmtS(TypeName(v));
      return;
    }
    if (verb == 'p') {
      BadVerb(v, verb, false);
      return;
    }
    if (HandleText(v, verb)) return;
    PrintValue(v, verb, 0);
  }
};

bool IntFromArg(std::span<const Value> a, size_t& argnum, int& num) {
  num = 0;
  bool ok = false;
  if (argnum < a.size()) {
    const Value& v = a[argnum];
    if (v.kind() == Kind::kInt) {
      num = static_cast<int>(std::max<int64_t>(std::min<int64_t>(v.integer(), kMaxNum + 1), -kMaxNum - 1));
      ok = true;
    } else if (v.kind() == Kind::kUint) {
      num = static_cast<int>(std::min<uint64_t>(v.unsigned_integer(), kMaxNum + 1));
      ok = true;
    }
    ++argnum;
    if (num > kMaxNum || num < -kMaxNum) {
      num = 0;
      ok = false;
    }
  }
  return ok;
}

// Reads a decimal number at s[i..end); a number too long consumes the rest.
bool ParseNum(std::string_view s, size_t& i, int& num) {
  num = 0;
  bool isnum = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    if (num > kMaxNum || num < -kMaxNum) {
      num = 0;
      i = s.size();
      return false;
    }
    num = num * 10 + (s[i] - '0');
    isnum = true;
    ++i;
  }
  return isnum;
}

}  // namespace

void AppendPrinted(std::string& out, const Value& v) {
  if (v.IsNoValue()) {
    out += "<no value>";
    return;
  }
  Printer p(out);
  p.PrintArg(v, 'v');
}

std::string Printed(const Value& v) {
  if (v.kind() == Kind::kString) return v.str();
  std::string out;
  AppendPrinted(out, v);
  return out;
}

std::string Sprint(std::span<const Value> args) {
  std::string out;
  Printer p(out);
  bool prev_string = false;
  for (size_t i = 0; i < args.size(); ++i) {
    bool is_string = args[i].kind() == Kind::kString;
    if (i > 0 && !is_string && !prev_string) out += ' ';
    p.f = Flags{};
    p.PrintArg(args[i], 'v');
    prev_string = is_string;
  }
  return out;
}

std::string Sprintln(std::span<const Value> args) {
  std::string out;
  Printer p(out);
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ' ';
    p.f = Flags{};
    p.PrintArg(args[i], 'v');
  }
  out += '\n';
  return out;
}

std::string Sprintf(std::string_view format, std::span<const Value> a) {
  std::string out;
  Printer p(out);
  size_t end = format.size();
  size_t argnum = 0;
  bool reordered = false;
  auto arg_number = [&](size_t& i, bool& good) -> bool {
    if (i >= end || format[i] != '[') return false;
    reordered = true;
    // [n] with n counted from 1.
    size_t close = std::string_view::npos;
    if (end - i >= 3) {
      for (size_t k = i + 1; k < end; ++k) {
        if (format[k] == ']') {
          close = k;
          break;
        }
      }
    }
    if (close == std::string_view::npos) {
      good = false;
      i += 1;
      return false;
    }
    size_t k = i + 1;
    int n = 0;
    bool ok = ParseNum(format.substr(0, close), k, n) && k == close;
    i = close + 1;
    if (ok && n >= 1 && static_cast<size_t>(n - 1) < a.size()) {
      argnum = static_cast<size_t>(n - 1);
      return true;
    }
    good = false;
    return ok;
  };
  for (size_t i = 0; i < end;) {
    bool good = true;
    size_t lasti = i;
    while (i < end && format[i] != '%') ++i;
    if (i > lasti) out.append(format.substr(lasti, i - lasti));
    if (i >= end) break;
    ++i;
    p.f = Flags{};
    bool simple_done = false;
    for (; i < end; ++i) {
      char c = format[i];
      if (c == '#') {
        p.f.sharp = true;
      } else if (c == '0') {
        p.f.zero = !p.f.minus;
      } else if (c == '+') {
        p.f.plus = true;
      } else if (c == '-') {
        p.f.minus = true;
        p.f.zero = false;
      } else if (c == ' ') {
        p.f.space = true;
      } else {
        if (c >= 'a' && c <= 'z' && argnum < a.size()) {
          if (c == 'v') {
            p.f.sharp_v = p.f.sharp;
            p.f.sharp = false;
            p.f.plus_v = p.f.plus;
            p.f.plus = false;
          }
          p.PrintArg(a[argnum], static_cast<char32_t>(c));
          ++argnum;
          ++i;
          simple_done = true;
        }
        break;
      }
    }
    if (simple_done) continue;
    bool after_index = arg_number(i, good);
    if (i < end && format[i] == '*') {
      ++i;
      p.f.wid_present = IntFromArg(a, argnum, p.f.wid);
      if (!p.f.wid_present) out += "%!(BADWIDTH)";
      if (p.f.wid < 0) {
        p.f.wid = -p.f.wid;
        p.f.minus = true;
        p.f.zero = false;
      }
      after_index = false;
    } else {
      p.f.wid_present = ParseNum(format, i, p.f.wid);
      if (after_index && p.f.wid_present) good = false;
    }
    if (i + 1 < end && format[i] == '.') {
      ++i;
      if (after_index) good = false;
      after_index = arg_number(i, good);
      if (i < end && format[i] == '*') {
        ++i;
        p.f.prec_present = IntFromArg(a, argnum, p.f.prec);
        if (p.f.prec < 0) {
          p.f.prec = 0;
          p.f.prec_present = false;
        }
        if (!p.f.prec_present) out += "%!(BADPREC)";
        after_index = false;
      } else {
        p.f.prec_present = ParseNum(format, i, p.f.prec);
        if (!p.f.prec_present) {
          p.f.prec = 0;
          p.f.prec_present = true;
        }
      }
    }
    if (!after_index) after_index = arg_number(i, good);
    if (i >= end) {
      out += "%!(NOVERB)";
      break;
    }
    unicode::Decoded d = unicode::DecodeRune(format.substr(i));
    char32_t verb = d.rune;
    i += d.width;
    if (verb == '%') {
      out += '%';
    } else if (!good) {
      out += "%!";
      unicode::AppendRune(out, verb);
      out += "(BADINDEX)";
    } else if (argnum >= a.size()) {
      out += "%!";
      unicode::AppendRune(out, verb);
      out += "(MISSING)";
    } else {
      if (verb == 'v') {
        p.f.sharp_v = p.f.sharp;
        p.f.sharp = false;
        p.f.plus_v = p.f.plus;
        p.f.plus = false;
      }
      p.PrintArg(a[argnum], verb);
      ++argnum;
    }
    p.Checked();
  }
  if (!reordered && argnum < a.size()) {
    p.f = Flags{};
    out += "%!(EXTRA ";
    for (size_t k = argnum; k < a.size(); ++k) {
      if (k > argnum) out += ", ";
      if (a[k].IsNil()) {
        out += "<nil>";
      } else {
        out += TypeName(a[k]);
        out += '=';
        p.PrintArg(a[k], 'v');
      }
    }
    out += ')';
  }
  return out;
}

}  // namespace base::tmpl
