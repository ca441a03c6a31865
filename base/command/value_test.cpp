/*
 * Checks flag values from both directions, text to value and value to text, mostly with tables of
 * inputs and expected results. The list cases are written and then read back, and the usage case
 * checks how defaults look in a flag listing. The pair and integer cases concentrate on quoting
 * and on limits, where a small change in the parsers would show first.
 */
#include "base/command/value.hpp"

#include <gtest/gtest.h>

#include "base/command/flags.hpp"

namespace base::command {
namespace {

TEST(Value, CsvRoundTripsThroughTheDefaultText) {
  struct Case {
    std::vector<std::string> fields;
    std::string text;
  };
  const Case cases[] = {
      {{}, ""},
      {{"a", "b"}, "a,b"},
      {{"a,b", "say \"hi\"", " lead", "x\ny"}, "\"a,b\",\"say \"\"hi\"\"\",\" lead\",\"x\ny\""},
      {{"trail "}, "trail "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteCsvRecord(c.fields), c.text);
    // The empty list is only written: its text is empty, and reading that fails with "EOF" instead
    // of giving back no fields.
    if (!c.fields.empty()) {
      Result<std::vector<std::string>> back = ReadCsvRecord(c.text);
      ASSERT_TRUE(back) << back.error().Message();
      EXPECT_EQ(*back, c.fields);
    }
  }
}

TEST(Value, DefaultsShowInUsage) {
  // Declared in a different order from the expected listing, which also pins the key order of the
  // map default and the quotes around the string default.
  FlagSet fs;
  fs.StringSlice("tags", "", {"a b", "c,d"}, "Tags");
  fs.StringToString("labels", "l", {{"k", "v"}, {"a", "1"}}, "Labels");
  fs.String("name", "", "say \"x\"", "Name");
  fs.Int32("level", "", -3, "Level");
  EXPECT_EQ(fs.FlagUsages(),
            "  -l, --labels stringToString   Labels (default [a=1,k=v])\n"
            "      --level int32             Level (default -3)\n"
            "      --name string             Name (default \"say \\\"x\\\"\")\n"
            "      --tags strings            Tags (default [a b,\"c,d\"])\n");
}

TEST(Value, KeyValuePairs) {
  struct Case {
    std::string text;
    std::map<std::string, std::string> want;
  };
  const Case cases[] = {
      {"k=v", {{"k", "v"}}},
      {"\"k=v\"", {{"k", "v"}}},
      // A quoted value stays quoted: only a pair quoted as a whole loses its quotes.
      {"k=\"v\"", {{"k", "\"v\""}}},
      {"\"\"k=v\"", {{"k", "v"}}},
      {"k={\"a\":1}", {{"k", "{\"a\":1}"}}},
      {"a=1,b=2", {{"a", "1"}, {"b", "2"}}},
      {"\"a=1,2\",b=3", {{"a", "1,2"}, {"b", "3"}}},
      {"u=a=b", {{"u", "a=b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new map and value for each case, so no pairs carry over from the one before.
    std::map<std::string, std::string> got;
    StringToStringValue v(&got);
    ASSERT_TRUE(v.Set(c.text));
    EXPECT_EQ(got, c.want);
  }
}

TEST(Value, IntegerBoundsByWidth) {
  struct Case {
    std::string text;
    int bits;
    // One column serves both outcomes. The 32-bit rows take the minimum and the number just below
    // it, to fix the exact edge of the range.
    std::string want;  // the value, or the error text
  };
  const Case cases[] = {
      {"2147483647", 32, "2147483647"},
      {"-2147483648", 32, "-2147483648"},
      {"-2147483649", 32, "strconv.ParseInt: parsing \"-2147483649\": value out of range"},
      {"9223372036854775807", 64, "9223372036854775807"},
      {"0x_1F", 64, "31"},
      {"_1", 64, "strconv.ParseInt: parsing \"_1\": invalid syntax"},
      {"1_", 64, "strconv.ParseInt: parsing \"1_\": invalid syntax"},
      {"0b", 64, "strconv.ParseInt: parsing \"0b\": invalid syntax"},
      {"08", 64, "strconv.ParseInt: parsing \"08\": invalid syntax"},
      {" 1", 64, "strconv.ParseInt: parsing \" 1\": invalid syntax"},
  };
  for (const Case& c : cases) {
    Result<int64_t> got = ParseInt(c.text, c.bits);
    EXPECT_EQ(got ? std::to_string(*got) : got.error().Message(), c.want) << c.text;
  }
}

}  // namespace
}  // namespace base::command
