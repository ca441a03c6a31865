#include "internal/logging/json_text.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace veldra::jsontext {
namespace {

TEST(JsonText, EncodeSortsKeysAndEscapesMarkup) {
  const nlohmann::json v = {
      {"z", {1, "a<b>&c\u2028\u2029"}}, {"a", nullptr}, {"m", {{"y", true}, {"x", false}}}};
  EXPECT_EQ(Encode(v), R"({"a":null,"m":{"x":false,"y":true},"z":[1,"a\u003cb\u003e\u0026c\u2028\u2029"]})");
  EXPECT_EQ(EncodeString("q\"\\\n"), R"("q\"\\\n")");
}

TEST(JsonText, CompactDropsBlanksOutsideStrings) {
  EXPECT_EQ(Compact(" { \"a b\" : [ 1 , \"<\\\" x>\" ] ,\n\"c\":{ } } "),
            R"({"a b":[1,"\u003c\" x\u003e"],"c":{}})");
}

TEST(JsonText, IndentLaysOutOneMemberPerLine) {
  EXPECT_EQ(Indent(R"({"a":[1,{"b":"x,:{"}],"e":{},"f":[]})"),
            "{\n  \"a\": [\n    1,\n    {\n      \"b\": \"x,:{\"\n    }\n  ],\n  \"e\": {},\n  \"f\": []\n}");
  EXPECT_EQ(Indent("5"), "5");
}

TEST(JsonText, ParseWantsOneValue) {
  ASSERT_TRUE(Parse(" {\"a\":1} "));
  EXPECT_FALSE(Parse("{} {}"));
  EXPECT_FALSE(Parse(""));
}

}  // namespace
}  // namespace veldra::jsontext
