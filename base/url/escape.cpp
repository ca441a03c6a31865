/*
 * Escapes and unescapes URL path segments and query strings, and converts between query text and
 * Values. Path and query differ in which bytes stay as they are and in whether "+" means a space;
 * both decoders share Unescape. Escaping works byte by byte, so a UTF-8 "é" becomes %C3%A9.
 */
#include "base/url/escape.hpp"

#include <algorithm>

#include "base/url/chars.hpp"

namespace base::url {
namespace {

constexpr bool KeptInSegmentByRule(unsigned char c) {
  switch (c) {
    case '$':
    case '&':
    case '+':
    case ':':
    case '=':
    case '@':
      return true;
    default:
      return detail::IsUnreserved(c);
  }
}

constexpr auto kKeptInSegment = detail::ByteTable(KeptInSegmentByRule);

bool KeptInSegment(unsigned char c) { return kKeptInSegment[c]; }

// Decodes %XX everywhere and, when `plus_is_space`, "+" as a space.
Result<std::string> Unescape(std::string_view s, bool plus_is_space) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '%') {
      // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 fails it, while "%41"
      // passes and gives 4 << 4 | 1, or "A".
      if (i + 2 >= s.size() || !detail::IsHex(s[i + 1]) || !detail::IsHex(s[i + 2])) {
        return Fail(detail::InvalidEscape(s.substr(i, 3)));
      }
      out += static_cast<char>(detail::HexValue(s[i + 1]) << 4 | detail::HexValue(s[i + 2]));
      // Skips the two digits; the loop's own increment passes the "%".
      i += 2;
    } else if (c == '+' && plus_is_space) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

void AppendEscapedPathSegment(std::string& out, std::string_view s) {
  // Dots are unreserved, so the loop below would leave these two special segments unchanged. Dots
  // within a longer segment, as in "a..b", stay plain.
  if (s == ".") {
    out += "%2E";
    return;
  }
  if (s == "..") {
    out += "%2E%2E";
    return;
  }
  // Most segments (IDs) need no escape at all.
  if (std::all_of(s.begin(), s.end(), [](char c) { return KeptInSegment(static_cast<unsigned char>(c)); })) {
    out += s;
    return;
  }
  out.reserve(out.size() + s.size());
  for (unsigned char c : s) {
    if (KeptInSegment(c)) {
      out += static_cast<char>(c);
    } else {
      detail::AppendEscaped(out, c);
    }
  }
}

std::string EscapePathSegment(std::string_view s) {
  std::string out;
  AppendEscapedPathSegment(out, s);
  return out;
}

std::string QueryEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (detail::IsUnreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      // A literal "+" falls through to the escape, so "a b+c" becomes "a+b%2Bc" and decodes back
      // unchanged.
      out += '+';
    } else {
      detail::AppendEscaped(out, c);
    }
  }
  return out;
}

Result<std::string> QueryUnescape(std::string_view s) { return Unescape(s, true); }

Result<std::string> PathUnescape(std::string_view s) { return Unescape(s, false); }

std::string EncodeQuery(const Values& values) {
  std::string out;
  for (const auto& [name, list] : values) {
    const std::string key = QueryEscape(name);
    // The name is repeated for each value, as in "a=1&a=2"; a name with no values writes nothing.
    for (const std::string& value : list) {
      if (!out.empty()) out += '&';
      out += key;
      out += '=';
      out += QueryEscape(value);
    }
  }
  return out;
}

// Splits before decoding, so an escaped %26, %3D or %3B stays part of a name or value.
// "a=1&b&&a=2" gives "a" the values "1" and "2" and "b" one empty value; the first bad pair fails
// the whole query.
Result<Values> ParseQuery(std::string_view query) {
  Values values;
  while (!query.empty()) {
    const size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.find(';') != std::string_view::npos) {
      return Fail(NewError("invalid semicolon separator in query"));
    }
    if (pair.empty()) continue;
    // Only the first "=" separates, so "a=b=c" has the value "b=c".
    const size_t eq = pair.find('=');
    ASSIGN_OR_RETURN(std::string name, QueryUnescape(pair.substr(0, eq)));
    ASSIGN_OR_RETURN(std::string value,
                     QueryUnescape(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1)));
    values[std::move(name)].push_back(std::move(value));
  }
  return values;
}

}  // namespace base::url
