/*
 * Parses comma-separated text in one forward pass, copying field bytes out of the view as it goes.
 * ReadAll skips blank lines and checks widths, while ReadRecord consumes one record together with
 * its line end, so the loop resumes at the start of a line. They share the cursor pos_ and the
 * counters line_ and line_start_, which SkipLineEnd moves together so that error positions stay
 * right.
 */
#include "base/csv/csv.hpp"

#include <fmt/format.h>

namespace base::csv {

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  base::Result<std::vector<Record>> ReadAll() {
    std::vector<Record> records;
    size_t want = 0;
    while (pos_ < s_.size()) {
      if (AtLineEnd()) {  // a blank line
        SkipLineEnd();
        continue;
      }
      // Saved first because reading the record moves line_ past it, by several lines if a quoted
      // field holds line breaks.
      const int record_line = line_;
      ASSIGN_OR_RETURN(Record r, ReadRecord());
      if (records.empty()) {
        want = r.size();
      } else if (r.size() != want) {
        return base::Fail(base::Error(fmt::format("record on line {}: wrong number of fields", record_line)));
      }
      records.push_back(std::move(r));
    }
    return records;
  }

 private:
  // Reads s_[pos_] unchecked, so callers test pos_ against the size first. A lone '\r' is not a
  // line end and stays in the field.
  bool AtLineEnd() const {
    return s_[pos_] == '\n' || (s_[pos_] == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n');
  }

  // Call only at a line end: a '\r' is taken to have its '\n' behind it.
  void SkipLineEnd() {
    pos_ += s_[pos_] == '\r' ? 2 : 1;
    ++line_;
    line_start_ = pos_;
  }

  base::Error ParseError(std::string_view what) const {
    return base::Error(
        fmt::format("parse error on line {}, column {}: {}", line_, pos_ - line_start_ + 1, what));
  }

  // Reads fields up to the end of the record's last line.
  base::Result<Record> ReadRecord() {
    Record r;
    for (;;) {
      std::string field;
      if (pos_ < s_.size() && s_[pos_] == '"') {
        ++pos_;
        for (;;) {
          if (pos_ >= s_.size()) return base::Fail(ParseError("extraneous or missing \" in quoted-field"));
          const char c = s_[pos_];
          if (c == '"') {
            if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '"') {
              field += '"';
              pos_ += 2;
              continue;
            }
            ++pos_;
            break;
          }
          if (c == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') {
            field += '\n';
            SkipLineEnd();
            continue;
          }
          if (c == '\n') {
            field += '\n';
            SkipLineEnd();
            continue;
          }
          field += c;
          ++pos_;
        }
        // After a closing quote only a comma, a line end or the end of the text may follow: in
        // `a,"b"c` the c is refused at column 6.
        if (pos_ < s_.size() && s_[pos_] != ',' && !AtLineEnd()) {
          return base::Fail(ParseError("extraneous or missing \" in quoted-field"));
        }
      } else {
        while (pos_ < s_.size() && s_[pos_] != ',' && !AtLineEnd()) {
          if (s_[pos_] == '"') return base::Fail(ParseError("bare \" in non-quoted-field"));
          field += s_[pos_++];
        }
      }
      r.push_back(std::move(field));
      if (pos_ < s_.size() && s_[pos_] == ',') {
        // At the end of the text the next pass adds an empty field, so a lone `,` yields two.
        ++pos_;
        continue;
      }
      if (pos_ < s_.size()) SkipLineEnd();
      return r;
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
  int line_ = 1;
  size_t line_start_ = 0;
};

}  // namespace

base::Result<std::vector<Record>> ReadAll(std::string_view text) { return Reader(text).ReadAll(); }

}  // namespace base::csv
