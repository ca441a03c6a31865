/*
 * These tests pin the exact text and values that number formatting, number parsing and quoting
 * produce. One walks a table of doubles through FormatFloat, the other checks accepted and
 * rejected spellings, with std::nullopt standing for a rejection.
 */
#include "base/tmpl/fmt.hpp"

#include <gtest/gtest.h>

#include "base/tmpl/strconv.hpp"

namespace base::tmpl {
namespace {

// The 'g' rows straddle both switches to exponent form: 0.0001 stays plain while 1e-5 does not,
// and 123456 stays plain while 1e6 does not.
TEST(FormatFloatTest, ShortestAndPrecise) {
  struct Row {
    double v;
    char fmt;
    int prec;
    const char* want;
  } rows[] = {
      {1e6, 'g', -1, "1e+06"},
      {123456, 'g', -1, "123456"},
      {1e-5, 'g', -1, "1e-05"},
      {0.0001, 'g', -1, "0.0001"},
      {3, 'g', -1, "3"},
      {-0.0, 'g', -1, "-0"},
      {1e21, 'g', -1, "1e+21"},
      {0.1 + 0.2, 'g', -1, "0.30000000000000004"},
      {2.5, 'e', -1, "2.5e+00"},
      {1234.5678, 'e', 6, "1.234568e+03"},
      {1234.5678, 'f', 2, "1234.57"},
      {1e20, 'f', -1, "100000000000000000000"},
      {0.5, 'b', -1, "4503599627370496p-53"},
  };
  for (const Row& r : rows) EXPECT_EQ(FormatFloat(r.v, r.fmt, r.prec), r.want) << r.v << r.fmt << r.prec;
}

// Limits are tested from both sides: 2^63 is rejected, yet its negation is exactly INT64_MIN and
// parses.
TEST(StrconvTest, NumbersAndQuotes) {
  EXPECT_EQ(ParseInt("0x_1F"), 31);
  EXPECT_EQ(ParseInt("-0b101"), -5);
  EXPECT_EQ(ParseInt("1__0"), std::nullopt);
  EXPECT_EQ(ParseInt("9223372036854775808"), std::nullopt);
  EXPECT_EQ(ParseInt("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(ParseFloat("1_000.5"), 1000.5);
  EXPECT_EQ(ParseFloat("0x1p-2"), 0.25);
  EXPECT_EQ(ParseFloat("0x1"), std::nullopt);
  EXPECT_EQ(ParseFloat("1e400"), std::nullopt);
  EXPECT_EQ(Unquote("\"a\\tb\\u00e9\\x41\\101\""),
            "a\tb\xc3\xa9"
            "AA");
  EXPECT_EQ(Unquote("\"\\'\""), std::nullopt);
  EXPECT_EQ(Unquote("`a\r\nb`"), "a\nb");
  EXPECT_EQ(QuoteString("a\"\\\n\x01\xff\xc2\xad"
                        "é"),
            "\"a\\\"\\\\\\n\\x01\\xff\\u00adé\"");
}

}  // namespace
}  // namespace base::tmpl
