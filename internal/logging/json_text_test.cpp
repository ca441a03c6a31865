/*
 * Compares the exact text produced for values, strings and raw JSON, and checks which inputs Parse
 * turns down.
 */
#include "internal/logging/json_text.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace veldra::jsontext {
namespace {

TEST(JsonText, EncodeSortsKeysAndEscapesMarkup) {
  const nlohmann::json v = {
      {"z", {1, "a<b>&c\u2028\u2029"}}, {"a", nullptr}, {"m", {{"y", true}, {"x", 1.5}}}};
  EXPECT_EQ(Encode(v), R"({"a":null,"m":{"x":1.5,"y":true},"z":[1,"a\u003cb\u003e\u0026c\u2028\u2029"]})");
  EXPECT_EQ(EncodeString("q\"\\\n<"), R"("q\"\\\n\u003c")");
}

TEST(JsonText, CompactAndIndentKeepTheMemberOrder) {
  // The text is rewritten token by token, without the key sorting seen in Encode, so "b" stays
  // ahead of "a".
  EXPECT_EQ(Compact(" { \"b\" : [ 1 , \"<\\\" x>\" ] ,\n\"a\":{ } } "),
            R"({"b":[1,"\u003c\" x\u003e"],"a":{}})");
  EXPECT_EQ(Indent(R"({"b":[1,{"c":"x,:{"}],"a":{},"f":[]})"),
            "{\n  \"b\": [\n    1,\n    {\n      \"c\": \"x,:{\"\n    }\n  ],\n  \"a\": {},\n  \"f\": []\n}");
}

// What the writer refuses still comes out as one line of valid JSON.
TEST(JsonText, CompactNeverPassesRefusedTextThrough) {
  // Replacing the bad byte is enough to save this object. "not json" fails that second attempt
  // too, so the whole text becomes a string with its line break escaped.
  EXPECT_EQ(Compact("{\"a\":\n\"x\xff\"}"), "{\"a\":\"x\xEF\xBF\xBD\"}");
  EXPECT_EQ(Compact("not json\n"), R"("not json\n")");
  EXPECT_EQ(Indent("[\"\xc3\"]"), "[\n  \"\xEF\xBF\xBD\"\n]");
}

TEST(JsonText, ParseWantsOneValue) {
  ASSERT_TRUE(Parse(" {\"a\":1} "));
  EXPECT_FALSE(Parse("{} {}"));
  EXPECT_FALSE(Parse(""));
}

}  // namespace
}  // namespace veldra::jsontext
