/*
 * Compares the percent-encoding functions and the query-string functions with literal tables,
 * exact error texts included. Rows are run in a loop, and most failures print the input that
 * caused them. Beyond the tables, a string of all 256 byte values goes through each encoder and
 * back, which ties the decoders to the encoders.
 */
#include "base/url/escape.hpp"

#include <gtest/gtest.h>

namespace base::url {
namespace {

// Both views point at string literals, which outlive the tables. In the error tables `want` is the
// message instead of a result.
struct EscapeCase {
  std::string_view in;
  std::string_view want;
};

TEST(EscapePathSegment, KeepsTheSegmentSet) {
  // The row with a NUL byte states its length, because a view built from the bare literal would
  // stop at the NUL and test an empty string.
  const EscapeCase cases[] = {
      {"o1", "o1"},
      {"a b", "a%20b"},
      {"a/b c", "a%2Fb%20c"},
      {"$&+:=@", "$&+:=@"},
      {"AZaz09-_.~", "AZaz09-_.~"},
      {";,?#%", "%3B%2C%3F%23%25"},
      {"!*'()[]\"", "%21%2A%27%28%29%5B%5D%22"},
      {"\xc3\xa9", "%C3%A9"},
      {std::string_view("\0\xff", 2), "%00%FF"},
      {"", ""},
      // Only a whole segment of dots could climb the path.
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"...", "..."},
      {"./", ".%2F"},
      {"../x", "..%2Fx"},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(EscapePathSegment(c.in), c.want) << c.in;
}

TEST(QueryEscape, FormEncoding) {
  const EscapeCase cases[] = {
      {"a b", "a+b"},
      {"2024-01-02T10:20:03.5Z", "2024-01-02T10%3A20%3A03.5Z"},
      {"metadata[k]", "metadata%5Bk%5D"},
      {"$&+,/:;=?@#%", "%24%26%2B%2C%2F%3A%3B%3D%3F%40%23%25"},
      {"AZaz09-_.~", "AZaz09-_.~"},
      {"\xc3\xa9", "%C3%A9"},
      {"", ""},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(QueryEscape(c.in), c.want) << c.in;
}

TEST(Unescape, PlusAndPercent) {
  // "+" and "%20" both give a space, while "%2B" gives a plus that is not turned into a space in
  // its turn.
  EXPECT_EQ(QueryUnescape("a+b%20c%2B").value(), "a b c+");
  EXPECT_EQ(PathUnescape("a+b%20c%2F").value(), "a+b c/");
  // Hex digits are read in either case, though the encoders write upper case.
  EXPECT_EQ(PathUnescape("%c3%A9").value(), "\xc3\xa9");
  // The message quotes at most three bytes from the "%" on: "abc%" reports "%", and "%4g1" reports
  // "%4g".
  const EscapeCase errors[] = {
      {"%zz", "invalid URL escape \"%zz\""},
      {"abc%", "invalid URL escape \"%\""},
      {"a%4", "invalid URL escape \"%4\""},
      {"%4g1", "invalid URL escape \"%4g\""},
  };
  for (const EscapeCase& c : errors) {
    for (auto* unescape : {&QueryUnescape, &PathUnescape}) {
      Result<std::string> got = unescape(c.in);
      ASSERT_FALSE(got.has_value()) << c.in;
      EXPECT_EQ(got.error().Message(), c.want);
    }
  }
}

TEST(Unescape, UndoesEscapingOfEveryByte) {
  std::string all;
  // The counter is an int because an unsigned char would wrap at 255 and the loop would not end.
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(QueryUnescape(QueryEscape(all)).value(), all);
  EXPECT_EQ(PathUnescape(EscapePathSegment(all)).value(), all);
  // The rule for whole dot segments needs its own check, since the long string above does not
  // trigger it.
  EXPECT_EQ(PathUnescape(EscapePathSegment("..")).value(), "..");
}

TEST(EncodeQuery, NamesInByteOrderValuesInTheirOrder) {
  struct Case {
    Values values;
    std::string_view want;
  };
  // A name with an empty list yields no pair at all, whereas a list holding one empty string
  // yields "status=".
  const Case cases[] = {
      {{}, ""},
      {{{"per_page", {"50"}}, {"page", {"x"}}}, "page=x&per_page=50"},
      {{{"status", {""}}}, "status="},
      {{{"id", {"b", "a"}}}, "id=b&id=a"},
      {{{"id", {}}}, ""},
      {{{"dry_run", {"false"}}}, "dry_run=false"},
      {{{"metadata[team]", {"a b"}}, {"metadata[env]", {"x&y"}}},
       "metadata%5Benv%5D=x%26y&metadata%5Bteam%5D=a+b"},
      {{{"from", {"2024-01-02T10:20:03.5Z"}}}, "from=2024-01-02T10%3A20%3A03.5Z"},
      // Byte order: upper case before lower case, non-ASCII last.
      {{{"b", {"1"}}, {"\xc3\xa9", {"2"}}, {"a_", {"3"}}, {"B", {"4"}}, {"a", {"5"}}},
       "B=4&a=5&a_=3&b=1&%C3%A9=2"},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeQuery(c.values), c.want);
}

TEST(ParseQuery, PairsAndErrors) {
  Result<Values> v = ParseQuery("a=1&b=x+y%21&a=3&&c&=e");
  ASSERT_TRUE(v.has_value());
  const Values want = {{"a", {"1", "3"}}, {"b", {"x y!"}}, {"c", {""}}, {"", {"e"}}};
  EXPECT_EQ(*v, want);
  // Encoding does not restore the text that was parsed: the empty name sorts first, the two values
  // of "a" come together and "c" gains a "=".
  EXPECT_EQ(EncodeQuery(*v), "=e&a=1&a=3&b=x+y%21&c=");
  EXPECT_TRUE(ParseQuery("").value().empty());

  // Names are decoded too. "%=1" is split at "=" first, so the error quotes "%" alone.
  const EscapeCase errors[] = {
      {"a=%zz", "invalid URL escape \"%zz\""},
      {"%=1", "invalid URL escape \"%\""},
      {"a=1;b=2", "invalid semicolon separator in query"},
  };
  for (const EscapeCase& c : errors) {
    Result<Values> got = ParseQuery(c.in);
    ASSERT_FALSE(got.has_value()) << c.in;
    EXPECT_EQ(got.error().Message(), c.want);
  }
}

}  // namespace
}  // namespace base::url
