/*
 * Turns flag text into values and writes lists and maps back as text. Integers and booleans have
 * parsers of their own, while ReadCsvRecord and WriteCsvRecord serve the collection types. The Set
 * methods write through a pointer to storage held elsewhere. The collections share one rule, kept
 * in changed_: the first successful Set drops the default and later ones add to the contents.
 * Where their text can fail to parse, they parse into locals first, so a failed Set leaves the old
 * contents in place.
 */
#include "base/command/value.hpp"

#include <algorithm>
#include <cctype>

namespace base::command {
namespace {

Error NumError(std::string_view fn, std::string_view text, std::string_view what) {
  return Errorf("strconv.%s: parsing %s: %s", fn, Quote(text), what);
}

// Sets the bit that separates lower from upper case, so 'X' becomes 'x'. Other characters may
// change too, but none of them lands in 'a' to 'z', so comparing the result with letters is exact.
char Lower(char c) { return static_cast<char>(c | ('x' - 'X')); }

// Underscores are digit separators only: each one sits between two digits
// (a base prefix counts as a digit).
bool UnderscoreOk(std::string_view s) {
  // Kind of the last character: '^' at the start, '0' a digit or base prefix, '_' an underscore,
  // '!' anything else. An underscore needs '0' before it, so "1__0" fails at the second one.
  char saw = '^';
  size_t i = 0;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' && (Lower(s[1]) == 'b' || Lower(s[1]) == 'o' || Lower(s[1]) == 'x')) {
    i = 2;
    saw = '0';
    hex = Lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && Lower(c) >= 'a' && Lower(c) <= 'f')) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    if (saw == '_') return false;
    saw = '!';
  }
  return saw != '_';
}

// The magnitude of `s` (no sign) with base detection; nullopt on bad syntax,
// `overflow` set when it does not fit in 64 bits.
std::optional<uint64_t> ParseMagnitude(std::string_view s, bool& overflow) {
  overflow = false;
  if (s.empty()) return std::nullopt;
  // Kept with its prefix for UnderscoreOk, which accepts "0x_1F" because the prefix counts as a
  // digit.
  std::string_view whole = s;
  int base = 10;
  if (s[0] == '0') {
    // A prefix needs at least one character after it. "0b" therefore falls through to octal, where
    // 'b' is no digit, and fails as bad syntax. A plain "0" also goes there, leaves nothing to
    // read and yields 0.
    if (s.size() >= 3 && Lower(s[1]) == 'b') {
      base = 2;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && Lower(s[1]) == 'o') {
      base = 8;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && Lower(s[1]) == 'x') {
      base = 16;
      s.remove_prefix(2);
    } else {
      base = 8;
      s.remove_prefix(1);
    }
  }
  bool underscores = false;
  uint64_t n = 0;
  for (char c : s) {
    int d;
    if (c == '_') {
      underscores = true;
      continue;
    } else if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (Lower(c) >= 'a' && Lower(c) <= 'z') {
      // Letters map to 10 through 35 whatever the base; the check against base below rejects those
      // that are too large.
      d = Lower(c) - 'a' + 10;
    } else {
      return std::nullopt;
    }
    if (d >= base) return std::nullopt;
    // Scanning goes on after an overflow, so a bad character later in the text is still reported
    // as bad syntax rather than as out of range.
    if (!overflow) {
      // Tested before multiplying, since the product would wrap. In base 10 with n =
      // 1844674407370955161, a next digit 5 gives exactly the maximum and passes, while 6
      // overflows.
      if (n > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) {
        overflow = true;
      } else {
        n = n * base + d;
      }
    }
  }
  if (underscores && !UnderscoreOk(whole)) return std::nullopt;
  return n;
}

// Reads the first byte unchecked, so the field must not be empty.
bool IsSpaceStart(std::string_view field) {
  unsigned char c = field[0];
  if (c == ' ' || (c >= '\t' && c <= '\r')) return true;
  // U+0085 and U+00A0, and the spaces from U+1680 on (enough for a first rune).
  if (field.starts_with("\xc2\x85") || field.starts_with("\xc2\xa0")) return true;
  static constexpr std::string_view kWide[] = {
      "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x81", "\xe2\x80\x82", "\xe2\x80\x83", "\xe2\x80\x84",
      "\xe2\x80\x85", "\xe2\x80\x86", "\xe2\x80\x87", "\xe2\x80\x88", "\xe2\x80\x89", "\xe2\x80\x8a",
      "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80"};
  for (std::string_view w : kWide) {
    if (field.starts_with(w)) return true;
  }
  return false;
}

}  // namespace

Result<int64_t> ParseInt(std::string_view text, int bits) {
  if (text.empty()) return Fail(NumError("ParseInt", text, "invalid syntax"));
  std::string_view s = text;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  bool overflow = false;
  std::optional<uint64_t> mag = ParseMagnitude(s, overflow);
  if (!mag) return Fail(NumError("ParseInt", text, "invalid syntax"));
  uint64_t cutoff = uint64_t{1} << (bits - 1);
  // The negative side reaches one further: with 32 bits the cutoff is 2147483648, which is
  // accepted with a minus sign and rejected without.
  if (overflow || (!neg && *mag >= cutoff) || (neg && *mag > cutoff)) {
    return Fail(NumError("ParseInt", text, "value out of range"));
  }
  // Negated as unsigned, because the magnitude 2^63 has no positive int64_t form to negate.
  return neg ? static_cast<int64_t>(0 - *mag) : static_cast<int64_t>(*mag);
}

Result<bool> ParseBool(std::string_view text) {
  for (std::string_view t : {"1", "t", "T", "true", "TRUE", "True"}) {
    if (text == t) return true;
  }
  for (std::string_view f : {"0", "f", "F", "false", "FALSE", "False"}) {
    if (text == f) return false;
  }
  return Fail(NumError("ParseBool", text, "invalid syntax"));
}

// Splits unquoted fields at commas and pulls in further lines while a quoted field is open. Text
// after the first record is ignored: "a,b\nc" gives a and b.
Result<std::vector<std::string>> ReadCsvRecord(std::string_view text) {
  // Lines keep their final "\n", "\r\n" reads as "\n" and blank lines before
  // the record are skipped.
  size_t next = 0;
  int line_no = 0;
  auto read_line = [&](std::string& line) -> bool {
    line.clear();
    if (next >= text.size()) return false;
    size_t nl = text.find('\n', next);
    if (nl == std::string_view::npos) {
      line.assign(text.substr(next));
      next = text.size();
      if (!line.empty() && line.back() == '\r') line.pop_back();
    } else {
      line.assign(text.substr(next, nl + 1 - next));
      next = nl + 1;
      if (line.size() >= 2 && line[line.size() - 2] == '\r') line.erase(line.size() - 2, 1);
    }
    ++line_no;
    return true;
  };
  std::string line;
  for (;;) {
    // Reached for empty text and for text made up of blank lines.
    if (!read_line(line)) return Fail(NewError("EOF"));
    if (line != "\n") break;
  }
  int record_line = 0;
  // Captures record_line by reference because it is set below, once the blank lines are skipped.
  // The record's first line is mentioned separately only when the error lies on a later one.
  auto parse_error = [&record_line](int at_line, size_t col, std::string_view what) {
    if (at_line != record_line) {
      return Errorf("record on line %d; parse error on line %d, column %d: %s", record_line, at_line,
                    static_cast<int>(col), what);
    }
    return Errorf("parse error on line %d, column %d: %s", at_line, static_cast<int>(col), what);
  };
  constexpr std::string_view kBareQuote = "bare \" in non-quoted-field";
  constexpr std::string_view kQuote = "extraneous or missing \" in quoted-field";
  record_line = line_no;
  std::vector<std::string> fields;
  std::string_view rest = line;
  // Columns count bytes from 1. In ab"c the quote is at offset 2, so the error names column 3.
  size_t col = 1;
  int at_line = line_no;
  for (;;) {
    // The empty case matters after a trailing comma: "a," gives "a" and then an empty field.
    if (rest.empty() || rest[0] != '"') {
      size_t comma = rest.find(',');
      std::string_view field = rest.substr(0, comma);
      if (comma == std::string_view::npos && field.ends_with('\n')) field.remove_suffix(1);
      if (size_t q = field.find('"'); q != std::string_view::npos) {
        return Fail(parse_error(at_line, col + q, kBareQuote));
      }
      fields.emplace_back(field);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
      col += comma + 1;
      continue;
    }
    // A quoted field, which may run over several lines.
    std::string field;
    rest.remove_prefix(1);
    col += 1;
    std::string more;
    for (;;) {
      size_t q = rest.find('"');
      if (q != std::string_view::npos) {
        field.append(rest.substr(0, q));
        rest.remove_prefix(q + 1);
        col += q + 1;
        // A doubled quote inside the field stands for one quote, and the field goes on.
        if (!rest.empty() && rest[0] == '"') {
          field += '"';
          rest.remove_prefix(1);
          col += 1;
          continue;
        }
        if (!rest.empty() && rest[0] == ',') {
          rest.remove_prefix(1);
          col += 1;
          fields.push_back(std::move(field));
          // Leaves the inner loop and starts the next field; a continue here would stay inside the
          // quoted one.
          goto next_field;
        }
        if (rest.empty() || rest == "\n") {
          fields.push_back(std::move(field));
          return fields;
        }
        // The column has already moved past the closing quote, so one is taken off: "a"b reports
        // column 3, the second quote.
        return Fail(parse_error(at_line, col - 1, kQuote));
      }
      if (!rest.empty()) {
        // The line still has its newline, which becomes part of the field. It must be appended
        // before line is replaced, because rest points into it.
        field.append(rest);
        col += rest.size();
        if (!read_line(more)) {
          return Fail(parse_error(at_line, col, kQuote));
        }
        line = std::move(more);
        rest = line;
        ++at_line;
        col = 1;
        continue;
      }
      // Nothing is left after an opening or doubled quote, so the field is never closed.
      return Fail(parse_error(at_line, col, kQuote));
    }
  next_field:;
  }
  return fields;
}

std::string WriteCsvRecord(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t n = 0; n < fields.size(); ++n) {
    if (n) out += ',';
    const std::string& f = fields[n];
    // Empty fields stay bare, so a list with one empty item writes the same text as an empty list.
    // The emptiness test must come first because of IsSpaceStart.
    bool quote =
        !f.empty() && (f == "\\." || f.find_first_of(",\"\r\n") != std::string::npos || IsSpaceStart(f));
    if (!quote) {
      out += f;
      continue;
    }
    out += '"';
    for (char c : f) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

Status StringValue::Set(std::string_view text) {
  *target_ = std::string(text);
  return Ok();
}

Status BoolValue::Set(std::string_view text) {
  ASSIGN_OR_RETURN(*target_, ParseBool(text));
  return Ok();
}

Status StringSliceValue::Set(std::string_view text) {
  std::vector<std::string> items;
  // Empty text means no items instead of the reader's "EOF" error. As the first occurrence it
  // clears the default.
  if (!text.empty()) {
    ASSIGN_OR_RETURN(items, ReadCsvRecord(text));
  }
  if (!changed_) target_->clear();
  target_->insert(target_->end(), items.begin(), items.end());
  changed_ = true;
  return Ok();
}

Status StringArrayValue::Set(std::string_view text) {
  if (!changed_) target_->clear();
  target_->emplace_back(text);
  changed_ = true;
  return Ok();
}

Status StringToStringValue::Set(std::string_view text) {
  std::vector<std::string> pairs;
  // The number of '=' picks the reading. With one, the whole text is a single pair, commas
  // included: a=1,2 sets a to "1,2". With more it is read as a list, so a=1,2,b=3 fails on the
  // item "2" unless the first pair is quoted.
  size_t equals = std::count(text.begin(), text.end(), '=');
  if (equals == 0) return Fail(Errorf("%s must be formatted as key=value", text));
  if (equals == 1) {
    // A pair may come wrapped in quotes as a whole ("k=v"). Quotes are only
    // stripped then: a pair that starts with its key keeps the quotes of its
    // value (k="v" stays k="v" rather than losing the closing quote alone).
    std::string_view pair = text;
    if (pair.starts_with('"')) {
      while (!pair.empty() && pair.front() == '"') pair.remove_prefix(1);
      while (!pair.empty() && pair.back() == '"') pair.remove_suffix(1);
    }
    pairs.emplace_back(pair);
  } else {
    ASSIGN_OR_RETURN(pairs, ReadCsvRecord(text));
  }
  std::map<std::string, std::string> parsed;
  for (const std::string& pair : pairs) {
    // Splits at the first '=', so u=a=b sets u to "a=b". A key repeated within one occurrence
    // keeps its last value.
    size_t eq = pair.find('=');
    if (eq == std::string::npos) return Fail(Errorf("%s must be formatted as key=value", pair));
    parsed[pair.substr(0, eq)] = pair.substr(eq + 1);
  }
  if (!changed_) target_->clear();
  for (auto& [k, v] : parsed) (*target_)[k] = v;
  changed_ = true;
  return Ok();
}

// Pairs come out in key order, not in the order given. Outer whitespace is trimmed before the
// brackets are added, so a last value ending in a space is shown without it.
std::string StringToStringValue::String() const {
  std::vector<std::string> records;
  for (const auto& [k, v] : *target_) records.push_back(k + "=" + v);
  std::string s = WriteCsvRecord(records);
  size_t b = 0;
  while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  size_t e = s.size();
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return "[" + s.substr(b, e - b) + "]";
}

}  // namespace base::command
