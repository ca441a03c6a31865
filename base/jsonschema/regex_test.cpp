#include "base/jsonschema/regex.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <atomic>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

namespace base::jsonschema::internal {
namespace {

// `matcher` answers as RE2 does for `pattern` on random ASCII texts of up to
// `max_length` characters drawn from `alphabet`.
template <class Matcher>
void ExpectAgreesWithRe2(const char* pattern, const Matcher& matcher, std::string_view alphabet,
                         size_t max_length, std::mt19937& rng) {
  re2::RE2::Options options;
  options.set_log_errors(false);
  re2::RE2 re(TranslatePattern(pattern), options);
  ASSERT_TRUE(re.ok()) << pattern;
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    size_t len = rng() % (max_length + 1);
    for (size_t k = 0; k < len; ++k) text.push_back(alphabet[rng() % alphabet.size()]);
    auto got = matcher.Matches(text);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, re2::RE2::PartialMatch(text, re)) << pattern << " on " << text;
  }
}

// The simple matcher must agree with RE2 wherever it answers.
TEST(SimplePattern, AgreesWithRe2) {
  const char* patterns[] = {
      "^[a-z0-9][a-z0-9-]{0,61}[a-z0-9]$",
      "^score\\.dev/v1b1$",
      "^[^=]+$",
      "^0?[0-7]{3}$",
      "^[A-Za-z0-9_-]+$",
      "a+b*c?",
      "^\\d{2,4}\\w$",
      "x.y",
      "^[-a]*$",
      "b{3,}$",
      "^[\\d.]+$",
      "^a{0}b$",
      "[^a-c]+z",
  };
  std::mt19937 rng(7);
  for (const char* pattern : patterns) {
    auto simple = SimplePattern::Parse(pattern);
    ASSERT_TRUE(simple.has_value()) << pattern;
    ExpectAgreesWithRe2(pattern, *simple, "abcxyz09=-_.A/\n", 11, rng);
  }
}

TEST(SimplePattern, LeavesTheRestToRe2) {
  for (const char* p : {"(a)", "a|b", "\\s", "[\xc3\xa9]", "\\p{L}", "a{2", "[]", "\\bx"}) {
    EXPECT_FALSE(SimplePattern::Parse(p).has_value()) << p;
  }
  auto simple = SimplePattern::Parse("^.$");
  ASSERT_TRUE(simple.has_value());
  EXPECT_FALSE(simple->Matches("\xc3\xa9").has_value());
  EXPECT_FALSE(simple->Matches(std::string(300, 'a')).has_value());
}

}  // namespace
}  // namespace base::jsonschema::internal

namespace base::jsonschema::internal {
namespace {

// The automaton must agree with RE2 on every ASCII text; the patterns cover
// groups, alternation, counted and open repetition and each kind of anchoring.
TEST(PatternDfa, AgreesWithRe2) {
  const char* patterns[] = {
      "^[a-z0-9][a-z0-9-]{0,61}[a-z0-9]$",
      "^[a-z0-9]+(?:-+[a-z0-9]+)*(?:\\.[a-z0-9]+(?:-+[a-z0-9]+)*)*$",
      "^(0\\.\\d+|[1-9]\\d*(\\.\\d+)?)(K|M|G|T|P|E|Ki|Mi|Gi|Ti|Pi|Ei)?$",
      "^\\d+(?:m|\\.\\d+)?$",
      "a|b|",
      "(ab|a)(c|bcd)",
      "x(y?z)*$",
      "^(a{2,3}|b){2}",
      "(?:a*)*b",
      "^$",
      "",
      "a\\$",
      "[^a-c]+z",
      "^(x|y.)+?z{1,}",
  };
  std::mt19937 rng(11);
  for (const char* pattern : patterns) {
    auto dfa = PatternDfa::Build(pattern);
    ASSERT_TRUE(dfa.has_value()) << pattern;
    ExpectAgreesWithRe2(pattern, *dfa, "abcdxyz09.-Mi\n", 13, rng);
  }
}

// The automaton made as texts need it must agree with RE2 too, also on the
// patterns whose whole table is too large, and once its states run out it
// must leave the texts that need more to the other matchers.
TEST(LazyPatternDfa, AgreesWithRe2) {
  const char* patterns[] = {
      "^(([a-z0-9][a-z0-9-]{0,61}[a-z0-9])(\\.[a-z0-9][a-z0-9-]{0,61}[a-z0-9])*/)?"
      "[A-Za-z0-9][A-Za-z0-9._-]{0,61}[A-Za-z0-9]$",
      "^[a-z0-9][a-z0-9-]{0,61}[a-z0-9]$",
      "(ab|a)(c|bcd)",
      "x(y?z)*$",
      "^$",
      "",
  };
  std::mt19937 rng(13);
  for (const char* pattern : patterns) {
    auto dfa = LazyPatternDfa::Build(pattern);
    ASSERT_TRUE(dfa.has_value()) << pattern;
    ExpectAgreesWithRe2(pattern, *dfa, "abz09.-/Mx\n", 40, rng);
  }
  auto dfa = LazyPatternDfa::Build("^.$");
  ASSERT_TRUE(dfa.has_value());
  EXPECT_FALSE(dfa->Matches("\xc3\xa9").has_value());
}

TEST(LazyPatternDfa, RefusesWhatNeedsMoreStatesThanItMakes) {
  // Every window of 13 letters is a state of its own: 8192 in all.
  const char* pattern = "^[ab]*a[ab]{12}$";
  auto dfa = LazyPatternDfa::Build(pattern);
  ASSERT_TRUE(dfa.has_value());
  re2::RE2 re(pattern);
  std::mt19937 rng(5);
  std::vector<std::string> texts;
  size_t refused = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    for (int k = 0; k < 30; ++k) text.push_back(rng() % 2 == 0 ? 'a' : 'b');
    auto got = dfa->Matches(text);
    if (!got) {
      ++refused;
      continue;
    }
    EXPECT_EQ(*got, re2::RE2::FullMatch(text, re)) << text;
    texts.push_back(text);
  }
  EXPECT_GT(refused, 0u);
  // What was answered once is answered alike after the states ran out.
  for (const std::string& text : texts) EXPECT_EQ(dfa->Matches(text), re2::RE2::FullMatch(text, re)) << text;
}

TEST(LazyPatternDfa, ThreadsShareTheStatesTheyMake) {
  const char* pattern =
      "^(([a-z0-9][a-z0-9-]{0,61}[a-z0-9])(\\.[a-z0-9][a-z0-9-]{0,61}[a-z0-9])*/)?"
      "[A-Za-z0-9][A-Za-z0-9._-]{0,61}[A-Za-z0-9]$";
  auto dfa = LazyPatternDfa::Build(pattern);
  ASSERT_TRUE(dfa.has_value());
  re2::RE2 re(TranslatePattern(pattern));
  std::atomic<int> disagreements{0};
  std::vector<std::thread> threads;
  for (uint32_t seed = 0; seed < 4; ++seed) {
    threads.emplace_back([&, seed] {
      std::mt19937 rng(seed);
      const std::string_view alphabet = "ab0.-/X";
      for (int i = 0; i < 2000; ++i) {
        std::string text;
        for (size_t k = rng() % 70; k > 0; --k) text.push_back(alphabet[rng() % alphabet.size()]);
        if (dfa->Matches(text) != re2::RE2::PartialMatch(text, re)) ++disagreements;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(disagreements.load(), 0);
}

TEST(PatternDfa, LeavesTheRestToOtherMatchers) {
  // Anchors that bind one alternative, look-around, word boundaries, an automaton too large.
  for (const char* p : {"^a|b", "a|b$", "a^b", "(?=a)", "\\bx", "\\s", "[\xc3\xa9]",
                        "^(([a-z0-9][a-z0-9-]{0,61}[a-z0-9])(\\.[a-z0-9][a-z0-9-]{0,61}[a-z0-9])*/)?"
                        "[A-Za-z0-9][A-Za-z0-9._-]{0,61}[A-Za-z0-9]$"}) {
    EXPECT_FALSE(PatternDfa::Build(p).has_value()) << p;
  }
  auto dfa = PatternDfa::Build("^.$");
  ASSERT_TRUE(dfa.has_value());
  EXPECT_FALSE(dfa->Matches("\xc3\xa9").has_value());
  // Long texts are fine: the automaton needs no buffer.
  EXPECT_EQ(PatternDfa::Build("^a+$")->Matches(std::string(5000, 'a')), true);
}

// A byte above ASCII leaves the text to the other matchers only while the
// answer is still open; one settled before it stands. Each case is tried at
// every offset of a four-byte step.
TEST(PatternDfa, BytesAboveAsciiAfterTheAnswerIsSettled) {
  struct Case {
    const char* pattern;
    const char* tail;  // after the leading "z"s
    std::optional<bool> want;
  };
  const Case cases[] = {
      {"^z*ab", "ab\xc3\xa9", true},  // matched before it
      {"^z*ab", "b\xc3\xa9", false},  // dead before it
      {"^z*ab$", "a\xc3\xa9!", std::nullopt},
      {"^z*ab$", "ab\xc3\xa9", std::nullopt},  // open until the end
      {"^z*ab$", "ab", true},
  };
  for (const Case& c : cases) {
    auto dfa = PatternDfa::Build(c.pattern);
    ASSERT_TRUE(dfa.has_value()) << c.pattern;
    for (size_t zs = 0; zs < 9; ++zs) {
      const std::string text = std::string(zs, 'z') + c.tail;
      EXPECT_EQ(dfa->Matches(text), c.want) << c.pattern << " on " << text;
    }
  }
}

}  // namespace
}  // namespace base::jsonschema::internal
