/*
 * Reads JSON text through nlohmann and turns its exceptions into errors that point into the
 * caller's text. Parse checks the nesting first, then tries the text as it stands, and only when
 * that fails on bad text in a string does it parse a repaired copy and map the error offset back.
 * ParseFirst finds where the first value ends and hands that prefix to Parse, which alone judges
 * the syntax. ReadsBackUnchanged is separate: it walks a finished value and parses nothing.
 */
#include "base/json/parse.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/json/utf8.hpp"

namespace base::json {
namespace {

// Offset of the first bracket that opens a level deeper than `max_depth`, or npos.
size_t FindTooDeep(std::string_view s, size_t max_depth) {
  // Kinds of brackets are not matched against each other, because the parser refuses a mismatch
  // later; this pass only has to bound the recursion.
  size_t depth = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    switch (s[i]) {
      case '"':
        for (++i; i < s.size() && s[i] != '"'; ++i) {
          // Skips the escaped byte, so that the quote in \" does not end the string and expose its
          // brackets to the count.
          if (s[i] == '\\') ++i;
        }
        break;
      case '[':
      case '{':
        // With max_depth 3, "[[[[1]]]]" returns 3, the offset of the fourth bracket.
        if (++depth > max_depth) return i;
        break;
      case ']':
      case '}':
        // A stray closing bracket must not wrap the unsigned depth around.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return std::string_view::npos;
}

bool IsHex4(std::string_view s, size_t at) {
  if (at + 4 > s.size()) return false;
  return std::all_of(s.begin() + at, s.begin() + at + 4,
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Call only after IsHex4 has accepted the same place: std::stoul throws when it finds no digit.
unsigned Hex4(std::string_view s, size_t at) { return std::stoul(std::string(s.substr(at, 4)), nullptr, 16); }

// The text with what reads as U+FFFD inside strings
// (invalid UTF-8, unpaired surrogate escapes) replaced, so that nlohmann reads
// it. `inserted` receives the offsets (in the result) of every three-byte
// replacement of one input byte, to map error offsets back.
std::string ReplaceInvalidText(std::string_view s, std::vector<size_t>& inserted) {
  std::string out;
  out.reserve(s.size() + 16);
  const auto* base = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = base + s.size();
  bool in_string = false;
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (!in_string || c == '"') {
      // Only an unescaped quote gets here within a string, since escapes are consumed whole below.
      // Bytes outside strings are copied as they are, so the parser still refuses bad ones there.
      in_string = in_string ? false : c == '"';
      out += c;
      ++i;
      continue;
    }
    if (c == '\\' && i + 1 < s.size() && s[i + 1] == 'u' && IsHex4(s, i + 2)) {
      const unsigned cp = Hex4(s, i + 2);
      const bool high = cp >= 0xD800 && cp <= 0xDBFF;
      const bool low = cp >= 0xDC00 && cp <= 0xDFFF;
      // The length test comes first, as it keeps the reads at i + 6 and i + 7 inside the text.
      if (high && i + 12 <= s.size() && s[i + 6] == '\\' && s[i + 7] == 'u' && IsHex4(s, i + 8) &&
          Hex4(s, i + 8) >= 0xDC00 && Hex4(s, i + 8) <= 0xDFFF) {
        out.append(s.substr(i, 12));
        i += 12;
      } else if (high || low) {
        out += "\\ufffd";
        i += 6;
      } else {
        out.append(s.substr(i, 6));
        i += 6;
      }
      continue;
    }
    if (c == '\\') {
      out.append(s.substr(i, 2));
      i += 2;
      continue;
    }
    const size_t n = internal::Utf8SequenceLength(base + i, end);
    if (n == 0) {
      // Recorded before the append, so it is the offset of the first replacement byte. The offsets
      // only grow, which the binary search in Parse needs.
      inserted.push_back(out.size());
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

// nlohmann's text without its "[json.exception.x.N] " tag.
std::string_view Untagged(std::string_view what) {
  if (!what.starts_with("[json.exception.")) return what;
  size_t close = what.find("] ");
  return close == std::string_view::npos ? what : what.substr(close + 2);
}

Error SyntaxError(std::string_view text, size_t offset, std::string_view what) {
  // Keeps the iterator arithmetic below within the text.
  offset = std::min(offset, text.size());
  std::string_view detail = Untagged(what);
  // "parse error at line 1, column 4: syntax error while parsing value - ..."
  if (size_t colon = detail.find(": ");
      detail.starts_with("parse error") && colon != std::string_view::npos) {
    detail = detail.substr(colon + 2);
  }
  if (detail.starts_with("syntax error ")) detail.remove_prefix(13);
  const size_t line = 1 + std::count(text.begin(), text.begin() + offset, '\n');
  const size_t line_start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
  const size_t column =
      line_start == std::string_view::npos || offset == 0 ? offset + 1 : offset - line_start;
  return Error(
      Sprintf("json: syntax error at byte offset %d (line %d, column %d) %s", offset, line, column, detail));
}

struct Attempt {
  bool ok = false;
  bool bad_text = false;  // failed on text that reads as U+FFFD
  size_t offset = 0;
  std::string what;
};

Attempt TryParse(std::string_view text, Value& out) {
  Attempt a;
  try {
    out = Value::parse(text.begin(), text.end());
    a.ok = true;
  } catch (const Value::parse_error& e) {
    // nlohmann counts bytes from one; offsets here count from zero.
    a.offset = e.byte == 0 ? 0 : e.byte - 1;
    a.what = e.what();
    // The cause is recognised by nlohmann's wording alone, so if those messages change, Parse no
    // longer retries.
    a.bad_text = a.what.find("ill-formed UTF-8") != std::string::npos ||
                 a.what.find("invalid string: surrogate") != std::string::npos;
  } catch (const std::exception& e) {
    // Marks a failure without a position, such as the number overflow of 1e400; AttemptError then
    // leaves out line and column.
    a.offset = std::string_view::npos;
    a.what = e.what();
  }
  return a;
}

Error AttemptError(std::string_view text, const Attempt& a) {
  if (a.offset == std::string_view::npos) return Error("json: " + std::string(Untagged(a.what)));
  return SyntaxError(text, a.offset, a.what);
}

bool ValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    // ASCII, eight bytes at a time.
    uint64_t word;
    // The mask tests the top bit of all eight bytes at once. memcpy allows any alignment, and the
    // length test keeps it from reading past the end.
    if (end - p >= 8 && (std::memcpy(&word, p, sizeof word), (word & 0x8080808080808080u) == 0)) {
      p += 8;
      continue;
    }
    if (*p < 0x80) {
      ++p;
      continue;
    }
    size_t n = internal::Utf8SequenceLength(p, end);
    if (n == 0) return false;
    p += n;
  }
  return true;
}

// `depth` counts the containers around v. Testing it before descending also bounds this recursion:
// a scalar inside 1000 arrays passes, while a 1001st array is refused.
bool ReadsBackWithin(const Value& v, size_t depth) {
  switch (v.type()) {
    case Value::value_t::number_float:
    case Value::value_t::binary:
    case Value::value_t::discarded:
      return false;
    case Value::value_t::number_integer:
      // The parser reads every integer that is not negative as unsigned.
      return *v.get_ptr<const Value::number_integer_t*>() < 0;
    case Value::value_t::string:
      return ValidUtf8(v.get_ref<const std::string&>());
    case Value::value_t::object:
      if (depth >= kMaxDepth) return false;
      for (const auto& [key, member] : v.get_ref<const Value::object_t&>()) {
        if (!ValidUtf8(key) || !ReadsBackWithin(member, depth + 1)) return false;
      }
      return true;
    case Value::value_t::array:
      if (depth >= kMaxDepth) return false;
      for (const Value& item : v) {
        if (!ReadsBackWithin(item, depth + 1)) return false;
      }
      return true;
    default:
      return true;
  }
}

}  // namespace

Result<Value> Parse(std::string_view text, const ParseOptions& opts) {
  if (size_t at = FindTooDeep(text, opts.max_depth); at != std::string_view::npos) {
    return Fail(Error(Sprintf("json: exceeded max depth of %d at byte offset %d", opts.max_depth, at)));
  }
  Value out;
  Attempt a = TryParse(text, out);
  if (a.ok) return out;
  if (!a.bad_text) return Fail(AttemptError(text, a));
  std::vector<size_t> inserted;
  const std::string fixed = ReplaceInvalidText(text, inserted);
  Attempt b = TryParse(fixed, out);
  if (b.ok) return out;
  if (b.offset != std::string_view::npos) {
    // Each replacement grew the text by two bytes; report offsets in the caller's text.
    b.offset -= 2 * (std::lower_bound(inserted.begin(), inserted.end(), b.offset) - inserted.begin());
  }
  // Takes the caller's text, not the repaired one, so that line and column agree with the offset
  // just mapped.
  return Fail(AttemptError(text, b));
}

Result<size_t> ParseFirst(std::string_view text, Value& out, const ParseOptions& opts) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  size_t i = 0;
  while (i < text.size() && blank(text[i])) ++i;
  // Stays the whole text when it is blank or a bracket is never closed, and Parse then reports the
  // error.
  size_t end = text.size();
  if (i < text.size()) {
    const char c = text[i];
    if (c == '{' || c == '[' || c == '"') {
      size_t depth = 0;
      for (size_t j = i; j < text.size(); ++j) {
        if (text[j] == '"') {
          for (++j; j < text.size() && text[j] != '"'; ++j) {
            if (text[j] == '\\') ++j;
          }
        } else if (text[j] == '{' || text[j] == '[') {
          ++depth;
        } else if (text[j] == '}' || text[j] == ']') {
          --depth;
        }
        // A string leaves depth at zero, so it ends the scan as soon as it closes; a container
        // ends it at its last bracket.
        if (depth == 0) {
          // In an unterminated string j has already run to the end of the text or past it.
          end = std::min(j + 1, text.size());
          break;
        }
      }
    } else {
      const bool number = c == '-' || (c >= '0' && c <= '9');
      size_t j = i;
      while (j < text.size() &&
             (number ? std::string_view("0123456789+-.eE").find(text[j]) != std::string_view::npos
                     : std::isalpha(static_cast<unsigned char>(text[j])) != 0)) {
        ++j;
      }
      // Takes at least one byte, so that a character that starts no value reaches Parse and is
      // refused there.
      end = std::max(j, i + 1);
    }
  }
  // The prefix keeps its leading blanks, so error offsets and the returned end both count from the
  // start of `text`.
  ASSIGN_OR_RETURN(out, Parse(text.substr(0, end), opts));
  return end;
}

bool ReadsBackUnchanged(const Value& v) { return ReadsBackWithin(v, 0); }

}  // namespace base::json
