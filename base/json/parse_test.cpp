/*
 * Checks parsing from the outside: the kind each number gets, exact error messages, the depth
 * limit, the repair of bad text, reading only the first value, and the promise of
 * ReadsBackUnchanged. Most tests run a table of cases through one loop and compare the parsed
 * value by writing it with Marshal, so they rely on the writer too. SameKinds and Nested serve the
 * last test, which needs a stricter comparison than == and values of a chosen depth.
 */
#include "base/json/parse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "base/json/writer.hpp"

namespace base::json {
namespace {

// The cases sit at the edges of the number types. 9007199254740993 is 2^53 + 1, which a double
// cannot hold, so it shows that integers do not pass through one. 18446744073709551615 is the
// largest 64-bit unsigned integer, and one more turns into a float.
TEST(Parse, NumbersKeepTheirKind) {
  struct Case {
    std::string_view text;
    Value::value_t type;
    std::string_view written;
  } cases[] = {
      {"9007199254740993", Value::value_t::number_unsigned, "9007199254740993"},
      {"-9223372036854775808", Value::value_t::number_integer, "-9223372036854775808"},
      {"18446744073709551615", Value::value_t::number_unsigned, "18446744073709551615"},
      {"18446744073709551616", Value::value_t::number_float, "18446744073709552000"},
      {"1.0", Value::value_t::number_float, "1"},
      {"1e3", Value::value_t::number_float, "1000"},
      {"-0.5e-7", Value::value_t::number_float, "-5e-8"},
  };
  for (const auto& c : cases) {
    auto v = Parse(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(v->type(), c.type) << c.text;
    // A float loses its kind in writing: 1.0 is written as "1", which would read back as an
    // integer.
    EXPECT_EQ(Marshal(*v).value(), c.written);
  }
}

// Whole messages are compared, including the part nlohmann words itself, so a library version with
// other wording needs this table changed. The two cases with \xff show both paths: outside a
// string the first error stands, and inside one the text is repaired, so the error is about the
// later x, at its offset in the original text.
TEST(Parse, Errors) {
  struct Case {
    std::string_view text;
    std::string_view want;
  } cases[] = {
      {"",
       "json: syntax error at byte offset 0 (line 1, column 1) while parsing value - unexpected end of "
       "input; "
       "expected '[', '{', or a literal"},
      {"  \n ",
       "json: syntax error at byte offset 4 (line 2, column 2) while parsing value - unexpected end of "
       "input; expected '[', '{', or a literal"},
      {"tru x",
       "json: syntax error at byte offset 3 (line 1, column 4) while parsing value - invalid literal; "
       "last read: 'tru '"},
      {"{\"a\":1,}",
       "json: syntax error at byte offset 7 (line 1, column 8) while parsing object key - unexpected "
       "'}'; expected string literal"},
      {"[1,2",
       "json: syntax error at byte offset 4 (line 1, column 5) while parsing array - unexpected end of "
       "input; expected ']'"},
      {"{\"a\" 1}",
       "json: syntax error at byte offset 5 (line 1, column 6) while parsing object separator - "
       "unexpected number literal; expected ':'"},
      {"[1]\n x",
       "json: syntax error at byte offset 5 (line 2, column 2) while parsing value - invalid literal; "
       "last read: '1]<U+000A> x'; expected end of input"},
      {"\"a\nb\"",
       "json: syntax error at byte offset 2 (line 1, column 3) while parsing value - invalid string: "
       "control character U+000A (LF) must be escaped to \\u000A or \\n; last read: '\"a<U+000A>'"},
      {"1e400", "json: number overflow parsing '1e400'"},
      // Invalid UTF-8 outside strings stays an error, at its place in the caller's text.
      {"[1, \xff]",
       "json: syntax error at byte offset 4 (line 1, column 5) while parsing value - invalid literal; "
       "last read: '1, \xff'"},
      {"[\"\xff\", x]",
       "json: syntax error at byte offset 6 (line 1, column 7) while parsing value - invalid "
       "literal; last read: '\"\xef\xbf\xbd\", x'"},
  };
  for (const auto& c : cases) {
    auto v = Parse(c.text);
    ASSERT_FALSE(v.has_value()) << c.text;
    EXPECT_EQ(v.error().Message(), c.want) << c.text;
  }
}

TEST(Parse, DepthIsBounded) {
  // Exactly kMaxDepth levels, the deepest text that is still accepted.
  const std::string ok = std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']');
  auto v = Parse(ok);
  ASSERT_TRUE(v.has_value()) << v.error().Message();
  // The deepest value survives what callers do with it: copying, comparing, writing.
  const Value copy = *v;
  EXPECT_EQ(copy, *v);
  EXPECT_EQ(Marshal(copy).value(), ok);

  // The object is the first level, so the last of the 1000 arrays is level 1001. The text before
  // the arrays takes 14 bytes, which puts that bracket at 14 + 999 = 1013. The two brackets inside
  // the string "[[" must not count, or the offset would come out smaller.
  const std::string deep =
      "{\"a\":\"[[\",\"b\":" + std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']') + "}";
  auto e = Parse(deep);
  ASSERT_FALSE(e.has_value());
  EXPECT_EQ(e.error().Message(), "json: exceeded max depth of 1000 at byte offset 1013");
  EXPECT_TRUE(Parse("[[[1]]]", {.max_depth = 3}).has_value());
  EXPECT_FALSE(Parse("[[[[1]]]]", {.max_depth = 3}).has_value());
}

// Each unpaired surrogate and each stray byte gives one U+FFFD of its own, while a proper pair
// stays one character. In the last case the escape after the lone surrogate must survive as "A".
TEST(Parse, BadTextInStringsReadsAsReplacementCharacters) {
  struct Case {
    std::string_view text;
    std::string_view want;  // the string read, in UTF-8
  } cases[] = {
      {"\"a\xff\"", "a\uFFFD"},
      {"\"\\ud800x\\udc00\xff\"", "\uFFFDx\uFFFD\uFFFD"},
      {"\"\\ud83d\\ude00\"", "\U0001F600"},
      {"\"\\ud800\\u0041\"", "\uFFFDA"},
  };
  for (const auto& c : cases) {
    auto v = Parse(c.text);
    ASSERT_TRUE(v.has_value()) << v.error().Message();
    EXPECT_EQ(v->get<std::string>(), c.want);
  }
}

// `end` counts leading blanks but not what follows the value: " [1,[2]]garbage" gives 1 + 7 = 8.
// The brace and the escaped quote inside strings check that the scan does not stop early.
TEST(Parse, FirstValueOnly) {
  struct Case {
    std::string_view text;
    std::string_view value;  // compact
    size_t end;
  } cases[] = {
      {R"({"a":"}"} {"b":2})", R"({"a":"}"})", 9},
      {" [1,[2]]garbage", "[1,[2]]", 8},
      {"\"x\\\"\" 1", R"("x\"")", 5},
      {"123abc", "123", 3},
      {"true\n", "true", 4},
  };
  for (const auto& c : cases) {
    Value v;
    auto end = ParseFirst(c.text, v);
    ASSERT_TRUE(end.has_value()) << c.text << ": " << end.error().Message();
    EXPECT_EQ(*end, c.end) << c.text;
    EXPECT_EQ(Marshal(v).value(), c.value);
  }
  Value v;
  // Finding an end does not make a value valid. Blank text and an unclosed object go to Parse
  // whole, and "[1 2]" has a clear end but is refused for its missing comma.
  EXPECT_FALSE(ParseFirst("   ", v).has_value());
  EXPECT_FALSE(ParseFirst("{\"a\":", v).has_value());
  EXPECT_FALSE(ParseFirst("[1 2]", v).has_value());
}

// The same value with the same kind of number at every level: 1 and 1u, or
// 1 and 1.0, compare equal as values but not here.
bool SameKinds(const Value& a, const Value& b) {
  // Equal sizes are also what keeps ib and b[i] in range in the loops below, which test only the
  // end of a.
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_object()) {
    // Members are compared by position, so the same keys in another order would count as
    // different.
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
      if (ia.key() != ib.key() || !SameKinds(*ia, *ib)) return false;
    }
    return true;
  }
  if (a.is_array()) {
    for (size_t i = 0; i < a.size(); ++i) {
      if (!SameKinds(a[i], b[i])) return false;
    }
    return true;
  }
  // Both sides have the same type by now, so == can no longer treat 1 and 1.0 as equal.
  return a == b;
}

// Wraps a string in `depth` arrays; zero gives the bare string.
Value Nested(size_t depth) {
  Value v = "leaf";
  // Value::array is spelled out because plain braces around a single value may copy it instead of
  // wrapping it.
  for (size_t i = 0; i < depth; ++i) v = Value::array({v});
  return v;
}

TEST(Parse, ReadsBackUnchanged) {
  const struct {
    const char* name;
    Value value;
    // What ReadsBackUnchanged must answer. A signed 5 is false because the parser reads it back as
    // unsigned.
    bool unchanged;
  } cases[] = {
      {"document",
       {{"kind", "Application"}, {"metadata", {{"id", "shop"}}}, {"on", true}, {"x", nullptr}},
       true},
      {"unsigned", Value(std::uint64_t{5}), true},
      {"negative", Value(std::int64_t{-5}), true},
      {"signed but not negative", Value(std::int64_t{5}), false},
      {"whole float", Value(1.0), false},
      {"float in a list", Value::array({"a", 1.5}), false},
      {"not a number", Value(std::nan("")), false},
      {"bad text", Value("\xff"), false},
      {"bad key", Value::object({{"\xc3", "x"}}), false},
      {"text beyond ASCII", Value::object({{"caf\xc3\xa9", "\xe2\x82\xac"}}), true},
      {"deepest", Nested(kMaxDepth), true},
      {"too deep", Nested(kMaxDepth + 1), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadsBackUnchanged(c.value), c.unchanged) << c.name;
    // Only values said to be unchanged are written and parsed again; of the others, some cannot be
    // written at all, such as NaN.
    if (!ReadsBackUnchanged(c.value)) continue;
    Result<std::string> text = Marshal(c.value);
    ASSERT_TRUE(text) << c.name;
    Result<Value> back = Parse(*text);
    ASSERT_TRUE(back) << c.name;
    // Plain == would pass even if a number came back as another kind, which is the very change the
    // function must rule out.
    EXPECT_TRUE(SameKinds(*back, c.value)) << c.name;
  }
}

}  // namespace
}  // namespace base::json
