#include "base/format/format.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace base {

Arg::Arg(const std::vector<std::string>& v) : kind_(Kind::kList), type_name_("[]string") {
  for (const auto& s : v) items_.emplace_back(s);
}

Arg::Arg(const std::map<std::string, std::string>& v) : kind_(Kind::kMap), type_name_("map[string]string") {
  for (const auto& [k, val] : v) {
    items_.emplace_back(k);
    items_.emplace_back(val);
  }
}

Arg Arg::Custom(CustomFormat custom) {
  Arg a;
  a.kind_ = Kind::kCustom;
  a.type_name_ = custom.type_name;
  a.custom_ = std::make_shared<const CustomFormat>(std::move(custom));
  return a;
}

Arg Arg::Bytes(std::string bytes) {
  Arg a;
  a.kind_ = Kind::kBytes;
  a.s_ = std::move(bytes);
  a.type_name_ = "[]uint8";
  return a;
}

namespace {

struct Spec {
  bool minus = false, plus = false, sharp = false, zero = false, space = false;
  int width = -1;
  int precision = -1;
  char verb = 0;
};

std::string Pad(std::string s, const Spec& spec) {
  if (spec.width < 0 || static_cast<int>(s.size()) >= spec.width) return s;
  size_t n = spec.width - s.size();
  if (spec.minus) return s + std::string(n, ' ');
  return std::string(n, ' ') + s;
}

std::string FormatValue(const Arg& a, const Spec& spec);

std::string ListText(const Arg& a, const Spec& spec) {
  std::string out = "[";
  Spec inner = spec;
  inner.width = -1;
  for (size_t i = 0; i < a.items().size(); ++i) {
    if (i) out += ' ';
    out += FormatValue(a.items()[i], inner);
  }
  return out + "]";
}

std::string MapText(const Arg& a, const Spec& spec) {
  std::string out = "map[";
  Spec inner = spec;
  inner.width = -1;
  for (size_t i = 0; i + 1 < a.items().size(); i += 2) {
    if (i) out += ' ';
    out += FormatValue(a.items()[i], inner) + ":" + FormatValue(a.items()[i + 1], inner);
  }
  return out + "]";
}

std::string BadVerb(const Arg& a, char verb) {
  Spec v;
  v.verb = 'v';
  return std::string("%!") + verb + "(" + a.type_name() + "=" + FormatValue(a, v) + ")";
}

std::string FormatInt(const Arg& a, const Spec& spec, int base, bool upper) {
  bool neg = a.kind() == Arg::Kind::kInt && a.integer() < 0;
  uint64_t mag = a.kind() == Arg::Kind::kInt ? (neg ? 0 - static_cast<uint64_t>(a.integer())
                                                    : static_cast<uint64_t>(a.integer()))
                                             : a.unsigned_integer();
  char buf[80];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, mag, base);
  std::string digits(buf, p);
  if (upper) {
    for (auto& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (spec.precision >= 0 && static_cast<int>(digits.size()) < spec.precision) {
    digits.insert(0, spec.precision - digits.size(), '0');
  }
  std::string prefix;
  if (neg) prefix = "-";
  else if (spec.plus) prefix = "+";
  else if (spec.space) prefix = " ";
  if (spec.sharp && base == 16) prefix += upper ? "0X" : "0x";
  if (spec.zero && !spec.minus && spec.precision < 0 && spec.width > 0) {
    int n = spec.width - static_cast<int>(prefix.size() + digits.size());
    if (n > 0) digits.insert(0, n, '0');
  }
  return Pad(prefix + digits, spec);
}

std::string HexString(std::string_view s, bool upper) {
  static const char* lo = "0123456789abcdef";
  static const char* hi = "0123456789ABCDEF";
  const char* d = upper ? hi : lo;
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

std::string FormatFloat(double v, const Spec& spec) {
  std::string s;
  char verb = spec.verb;
  if (std::isnan(v)) {
    s = "NaN";
  } else if (std::isinf(v)) {
    s = v > 0 ? (spec.plus ? "+Inf" : "Inf") : "-Inf";
  } else if (verb == 'f' || verb == 'F') {
    s = fmt::format("{:.{}f}", v, spec.precision < 0 ? 6 : spec.precision);
  } else if (verb == 'e' || verb == 'E') {
    s = verb == 'e' ? fmt::format("{:.{}e}", v, spec.precision < 0 ? 6 : spec.precision)
                     : fmt::format("{:.{}E}", v, spec.precision < 0 ? 6 : spec.precision);
  } else {
    s = FormatFloatShortest(v, 'g', spec.precision);
  }
  if (spec.plus && !s.empty() && s[0] != '-' && s[0] != '+') s = "+" + s;
  if (spec.zero && !spec.minus && spec.width > static_cast<int>(s.size()) && std::isfinite(v)) {
    size_t signlen = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    s.insert(signlen, spec.width - s.size(), '0');
  }
  return Pad(s, spec);
}

std::string FormatValue(const Arg& a, const Spec& spec) {
  char verb = spec.verb;
  switch (a.kind()) {
    case Arg::Kind::kNil:
      if (verb == 'v' || verb == 's') return Pad(verb == 's' ? "%!s(<nil>)" : "<nil>", spec);
      return std::string("%!") + verb + "(<nil>)";
    case Arg::Kind::kBool:
      if (verb == 'v' || verb == 't') return Pad(a.boolean() ? "true" : "false", spec);
      return BadVerb(a, verb);
    case Arg::Kind::kInt:
    case Arg::Kind::kUint:
      switch (verb) {
        case 'v':
        case 'd':
          return FormatInt(a, spec, 10, false);
        case 'x':
          return FormatInt(a, spec, 16, false);
        case 'X':
          return FormatInt(a, spec, 16, true);
        case 'o':
          return FormatInt(a, spec, 8, false);
        case 'b':
          return FormatInt(a, spec, 2, false);
        case 'c': {
          std::string out;
          uint32_t cp = static_cast<uint32_t>(a.kind() == Arg::Kind::kInt ? a.integer() : a.unsigned_integer());
          if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
          if (cp < 0x80) {
            out += static_cast<char>(cp);
          } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
          } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
          } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
          }
          return Pad(out, spec);
        }
        case 'q': {
          Spec c = spec;
          c.verb = 'c';
          c.width = -1;
          return Pad("'" + FormatValue(a, c) + "'", spec);
        }
        default:
          return BadVerb(a, verb);
      }
    case Arg::Kind::kFloat:
      switch (verb) {
        case 'v':
        case 'g':
        case 'G':
        case 'f':
        case 'F':
        case 'e':
        case 'E':
          return FormatFloat(a.floating(), spec);
        default:
          return BadVerb(a, verb);
      }
    case Arg::Kind::kString:
    case Arg::Kind::kBytes: {
      std::string s = a.str();
      if (spec.precision >= 0 && (verb == 's' || verb == 'v' || verb == 'q')) {
        // Precision counts runes.
        size_t i = 0;
        int n = 0;
        while (i < s.size() && n < spec.precision) {
          unsigned char c = s[i];
          i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
          ++n;
        }
        s = s.substr(0, std::min(i, s.size()));
      }
      switch (verb) {
        case 'v':
          if (a.kind() == Arg::Kind::kBytes) {
            std::string out = "[";
            for (size_t i = 0; i < s.size(); ++i) {
              if (i) out += ' ';
              out += std::to_string(static_cast<unsigned char>(s[i]));
            }
            return Pad(out + "]", spec);
          }
          return Pad(s, spec);
        case 's':
          return Pad(s, spec);
        case 'q':
          return Pad(Quote(s), spec);
        case 'x':
          return Pad(HexString(s, false), spec);
        case 'X':
          return Pad(HexString(s, true), spec);
        default:
          return BadVerb(a, verb);
      }
    }
    case Arg::Kind::kList:
      if (verb == 'v' || verb == 's') return Pad(ListText(a, spec), spec);
      if (verb == 'q') {
        std::string out = "[";
        for (size_t i = 0; i < a.items().size(); ++i) {
          if (i) out += ' ';
          out += Quote(a.items()[i].str());
        }
        return Pad(out + "]", spec);
      }
      return BadVerb(a, verb);
    case Arg::Kind::kMap:
      return Pad(MapText(a, spec), spec);
    case Arg::Kind::kCustom: {
      const auto& c = a.custom();
      if (verb == 'v' && spec.plus && c.plus_text) return Pad(c.plus_text(), spec);
      if (verb == 'v' && spec.sharp && c.go_syntax) return Pad(c.go_syntax(), spec);
      if (verb == 'q') return Pad(Quote(c.text()), spec);
      if (verb == 'v' || verb == 's' || verb == 'w') return Pad(c.text(), spec);
      return BadVerb(a, verb);
    }
  }
  return {};
}

// Parses flags, width and precision starting at format[i] (just after '%').
// '*' takes the width or precision from the arguments.
Spec ParseSpec(std::string_view format, size_t& i, const std::vector<Arg>& args, size_t& argi,
               std::string& out) {
  Spec spec;
  for (; i < format.size(); ++i) {
    char c = format[i];
    if (c == '-') spec.minus = true;
    else if (c == '+') spec.plus = true;
    else if (c == '#') spec.sharp = true;
    else if (c == '0') spec.zero = true;
    else if (c == ' ') spec.space = true;
    else break;
  }
  auto number = [&](int& dst) {
    if (i < format.size() && format[i] == '*') {
      ++i;
      if (argi < args.size() && args[argi].kind() == Arg::Kind::kInt) {
        dst = static_cast<int>(args[argi].integer());
        if (dst < 0) {
          spec.minus = true;
          dst = -dst;
        }
      } else {
        out += "%!(BADWIDTH)";
      }
      ++argi;
      return;
    }
    int n = -1;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
      n = (n < 0 ? 0 : n) * 10 + (format[i] - '0');
      if (n > 1000000) n = 1000000;
      ++i;
    }
    dst = n;
  };
  number(spec.width);
  if (i < format.size() && format[i] == '.') {
    ++i;
    number(spec.precision);
    if (spec.precision < 0) spec.precision = 0;
  }
  return spec;
}

}  // namespace

std::string Sprintfv(std::string_view format, const std::vector<Arg>& args) {
  std::string out;
  size_t argi = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    ++i;
    if (i >= format.size()) {
      out += "%!(NOVERB)";
      break;
    }
    Spec spec = ParseSpec(format, i, args, argi, out);
    if (i >= format.size()) {
      out += "%!(NOVERB)";
      break;
    }
    spec.verb = format[i];
    if (spec.verb == '%') {
      out += '%';
      continue;
    }
    if (argi >= args.size()) {
      out += std::string("%!") + spec.verb + "(MISSING)";
      continue;
    }
    const Arg& a = args[argi++];
    if (spec.verb == 'T') {
      out += Pad(a.type_name(), spec);
      continue;
    }
    if (spec.verb == 'w') {
      if (a.kind() == Arg::Kind::kCustom && a.custom().is_error) {
        spec.verb = 'v';
        out += FormatValue(a, spec);
      } else if (a.kind() == Arg::Kind::kNil) {
        out += "%!w(<nil>)";
      } else {
        out += BadVerb(a, 'w');
      }
      continue;
    }
    out += FormatValue(a, spec);
  }
  if (argi < args.size()) {
    out += "%!(EXTRA ";
    Spec v;
    v.verb = 'v';
    for (size_t k = argi; k < args.size(); ++k) {
      if (k > argi) out += ", ";
      out += args[k].type_name() + "=" + FormatValue(args[k], v);
    }
    out += ")";
  }
  return out;
}

std::vector<size_t> VerbArgIndexes(std::string_view format, char verb) {
  std::vector<size_t> result;
  std::vector<Arg> none;
  std::string sink;
  size_t argi = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    ++i;
    if (i >= format.size()) break;
    // Count '*' arguments the same way Sprintfv does.
    for (; i < format.size() && std::string_view("-+#0 ").find(format[i]) != std::string_view::npos; ++i) {
    }
    auto skip_num = [&] {
      if (i < format.size() && format[i] == '*') {
        ++i;
        ++argi;
        return;
      }
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
    };
    skip_num();
    if (i < format.size() && format[i] == '.') {
      ++i;
      skip_num();
    }
    if (i >= format.size()) break;
    if (format[i] == '%') continue;
    if (format[i] == verb) result.push_back(argi);
    ++argi;
  }
  return result;
}

std::string Quote(std::string_view s) {
  std::string out = "\"";
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
          if (c < 0x20 || c == 0x7F) {
            out += fmt::format("\\x{:02x}", c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    // Decode one UTF-8 sequence; invalid bytes print as \x escapes.
    int len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (c >= 0xF5) len = 0;
    uint32_t cp = 0;
    bool ok = len > 0 && i + len <= s.size();
    if (ok) {
      cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
      for (int k = 1; k < len; ++k) {
        unsigned char cc = s[i + k];
        if ((cc & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        cp = (cp << 6) | (cc & 0x3F);
      }
      if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                 (cp >= 0xD800 && cp <= 0xDFFF))) {
        ok = false;
      }
    }
    if (!ok) {
      out += fmt::format("\\x{:02x}", c);
      ++i;
      continue;
    }
    // Non-printable code points (C1 controls, separators, BOM) are escaped.
    if ((cp >= 0x80 && cp < 0xA0) || cp == 0xAD || cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF ||
        (cp >= 0x200B && cp <= 0x200F)) {
      out += cp <= 0xFFFF ? fmt::format("\\u{:04x}", cp) : fmt::format("\\U{:08x}", cp);
    } else {
      out.append(s.substr(i, len));
    }
    i += len;
  }
  return out + "\"";
}

std::string FormatFloatShortest(double v, char fmt_char, int precision) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  (void)fmt_char;
  if (precision >= 0) {
    std::string s = fmt::format("{:.{}g}", v, precision == 0 ? 1 : precision);
    return s;
  }
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  // Shortest round-trip digits, then lay them out like %v does: exponent form
  // when the exponent is < -4 or >= 21.
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, p);
  size_t e = sci.find('e');
  std::string mant = sci.substr(0, e);
  int exp = std::stoi(sci.substr(e + 1));
  bool neg = mant[0] == '-';
  if (neg) mant.erase(0, 1);
  std::string digits;
  for (char c : mant) {
    if (c != '.') digits += c;
  }
  std::string out;
  if (exp < -4 || exp >= 21) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += exp < 0 ? "e-" : "e+";
    int ae = exp < 0 ? -exp : exp;
    if (ae < 10) out += "0";
    out += std::to_string(ae);
  } else if (exp < 0) {
    out = "0." + std::string(-exp - 1, '0') + digits;
  } else if (static_cast<int>(digits.size()) <= exp + 1) {
    out = digits + std::string(exp + 1 - digits.size(), '0');
  } else {
    out = digits.substr(0, exp + 1) + "." + digits.substr(exp + 1);
  }
  return neg ? "-" + out : out;
}

}  // namespace base
