// String escaping and float text, the hot paths of the writer.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "base/json/utf8.hpp"
#include "base/json/writer.hpp"

namespace base::json {
namespace {

// Per byte: 0 copied as is, 1 escaped, 2 starts a multi-byte sequence.
constexpr std::array<uint8_t, 256> MakeClasses(bool escape_html) {
  // Bytes 0x80 and up get class 2, so the writer's loop looks for a multi-byte sequence only
  // there; 0x7f stays in class 0 and is copied unchanged.
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (c < 0x20 || c == '"' || c == '\\') {
      t[c] = 1;
    } else if (c >= 0x80) {
      t[c] = 2;
    }
  }
  // The HTML characters are ASCII and had class 0 until here, so the two tables differ in just
  // these three entries.
  if (escape_html) t['<'] = t['>'] = t['&'] = 1;
  return t;
}
constexpr std::array<uint8_t, 256> kHtmlSafe = MakeClasses(true);
constexpr std::array<uint8_t, 256> kPlain = MakeClasses(false);

void AppendEscape(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default: {
      const char esc[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(esc, sizeof esc);
    }
  }
}

}  // namespace

// Copies the input in runs: p scans ahead, and the bytes from run up to p are appended in one go
// when something has to be replaced or the input ends. Each replacement must flush that run first
// and then move run past the replaced bytes, or text would be lost or doubled.
void AppendString(std::string& out, std::string_view s, bool escape_html) {
  const auto& classes = escape_html ? kHtmlSafe : kPlain;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  const auto* run = p;  // start of the bytes not yet copied
  out += '"';
  while (p < end) {
    const uint8_t cls = classes[*p];
    if (cls == 0) {
      ++p;
      continue;
    }
    if (cls == 1) {
      out.append(reinterpret_cast<const char*>(run), p - run);
      AppendEscape(out, *p);
      run = ++p;
      continue;
    }
    const size_t n = internal::Utf8SequenceLength(p, end);
    if (n == 0) {
      out.append(reinterpret_cast<const char*>(run), p - run);
      out += "\\ufffd";
      run = ++p;
    } else if (n == 3 && p[0] == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9)) {
      // These three bytes are U+2028 or U+2029, escaped here whatever the table says; other valid
      // sequences stay in the run.
      out.append(reinterpret_cast<const char*>(run), p - run);
      out += p[2] == 0xA8 ? "\\u2028" : "\\u2029";
      run = p += 3;
    } else {
      p += n;
    }
  }
  out.append(reinterpret_cast<const char*>(run), p - run);
  out += '"';
}

bool AppendFloat(std::string& out, double v) {
  if (!std::isfinite(v)) return false;
  // signbit rather than v < 0, so that -0.0 comes out as "-0".
  if (std::signbit(v)) out += '-';
  const double abs = std::fabs(v);
  if (abs == 0) {
    out += '0';
    return true;
  }
  // Shortest round-trip digits d.ddd and the decimal exponent, laid out anew.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, abs, std::chars_format::scientific);
  const std::string_view sci(buf, r.ptr - buf);
  const size_t e = sci.find('e');
  int exp = 0;
  // from_chars takes a minus sign but no plus sign, hence the extra step over '+'.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp);
  char digits[24];
  size_t n = 0;
  for (size_t i = 0; i < e; ++i) {
    if (sci[i] != '.') digits[n++] = sci[i];
  }
  const std::string_view d(digits, n);
  // The exponent form keeps one digit before the point: 1.5e-7 has the digits "15" and exponent
  // -7, giving "1.5e-7".
  if (abs < 1e-6 || abs >= 1e21) {
    out += d[0];
    if (n > 1) {
      out += '.';
      out.append(d.substr(1));
    }
    out += exp < 0 ? "e-" : "e+";
    char ebuf[8];
    const auto er = std::to_chars(ebuf, ebuf + sizeof ebuf, exp < 0 ? -exp : exp);
    out.append(ebuf, er.ptr);
    return true;
  }
  // The three layouts: 3e-5 has point -4 and gives "0." plus four zeros plus "3"; 1e20 has point
  // 21 and one digit, so 20 zeros follow; 123456789.125 has point 9 within its 12 digits and is
  // split there.
  const int point = exp + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out.append(d);
  } else if (static_cast<size_t>(point) >= n) {
    out.append(d);
    out.append(static_cast<size_t>(point) - n, '0');
  } else {
    out.append(d.substr(0, point));
    out += '.';
    out.append(d.substr(point));
  }
  return true;
}

}  // namespace base::json
