#include "base/jsonschema/regex.hpp"

#include <gtest/gtest.h>

namespace base::jsonschema::internal {
namespace {

TEST(Pattern, Matching) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  const Case cases[] = {
      {"^[a-z0-9][a-z0-9-]{0,61}[a-z0-9]$", "my-app", true},
      {"^[a-z0-9][a-z0-9-]{0,61}[a-z0-9]$", "-app", false},
      {"b", "abc", true},  // unanchored
      {"\\u0041", "A", true},
      {"\\u{1F600}", "\xF0\x9F\x98\x80", true},
      {"^\\p{Letter}+$", "\xC3\xA9t\xC3\xA9", true},
      {"^\\p{Letter}+$", "12", false},
      {"^\\s$", "\xC2\xA0", true},  // ECMA-262 white space includes U+00A0
      {"^\\S$", "\xC2\xA0", false},
      {"^.$", "\n", false},
      {"^.$", "\xE2\x80\xA8", false},  // U+2028 ends a line
      {"^(?<word>a+)$", "aa", true},
      {"^\\cJ$", "\n", true},
      {"^[^]$", "\n", true},
      {"a\\/b", "a/b", true},
      {"^\\d+$", "\xD9\xA1", false},  // \d is ASCII in both syntaxes
  };
  for (const Case& c : cases) {
    auto re = CompilePattern(c.pattern);
    ASSERT_TRUE(re.has_value()) << c.pattern << ": " << re.error().Message();
    EXPECT_EQ(PatternMatches(**re, c.text), c.match) << c.pattern << " on " << c.text;
  }
}

TEST(Pattern, RefusedConstructs) {
  for (const char* p : {"(?=a)", "(?!a)", "(?<=a)b", "(?<!a)b", "(a)\\1", "[", "a{2,1}"}) {
    auto re = CompilePattern(p);
    ASSERT_FALSE(re.has_value()) << p;
    EXPECT_NE(re.error().Message().find("invalid pattern"), std::string::npos) << p;
  }
}

}  // namespace
}  // namespace base::jsonschema::internal
