/*
 * Runs the reader over tables of texts, one for input that must parse and one for input that must
 * fail. The second compares whole messages, so line and column numbers are part of what is
 * checked.
 */
#include "base/csv/csv.hpp"

#include <gtest/gtest.h>

namespace base::csv {
namespace {

TEST(CsvTest, ReadsRecords) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<Record> want;
  };
  // The cases mix both line ends: a bare "\r\n" counts as a blank line, and a "\r\n" inside quotes
  // comes back as a single '\n'.
  const Case cases[] = {
      {"empty", "", {}},
      {"plain", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
      {"no final line end", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
      {"blank lines skipped", "\na,b\n\n\r\n1,2\n\n", {{"a", "b"}, {"1", "2"}}},
      {"crlf", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
      {"quoted comma, doubled quote, line break",
       "name,note\n\"x, y\",\"say \"\"hi\"\"\"\n\"multi\r\nline\",\"\"\n",
       {{"name", "note"}, {"x, y", "say \"hi\""}, {"multi\nline", ""}}},
      {"empty fields", ",\n,", {{"", ""}, {"", ""}}},
      {"spaces kept", " a , b ", {{" a ", " b "}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = ReadAll(c.text);
    // Stops the test here on failure, since reading *got without a value is undefined.
    ASSERT_TRUE(got.has_value()) << got.error().Message();
    EXPECT_EQ(*got, c.want);
  }
}

TEST(CsvTest, RefusesMalformedText) {
  struct Case {
    const char* text;
    const char* want;
  };
  // Columns count from 1: in `x"y,2` the quote is the second byte, hence column 2.
  const Case cases[] = {
      {"a,b\n1,2,3\n", "record on line 2: wrong number of fields"},
      {"a,b\n1\n", "record on line 2: wrong number of fields"},
      {"a,b\nx\"y,2\n", "parse error on line 2, column 2: bare \" in non-quoted-field"},
      {"a,\"b\"c\n", "parse error on line 1, column 6: extraneous or missing \" in quoted-field"},
      {"a,\"b\n", "parse error on line 2, column 1: extraneous or missing \" in quoted-field"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = ReadAll(c.text);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().Message(), c.want);
  }
}

}  // namespace
}  // namespace base::csv
