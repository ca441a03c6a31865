#include "base/json/decode.hpp"

#include <gtest/gtest.h>

#include "base/json/test_records.hpp"

namespace base::json {
namespace {

using testing::Inner;
using testing::Outer;

TEST(Decode, ReadsRecords) {
  Outer o;
  ASSERT_TRUE(Unmarshal(R"({"z":-7,"a":"x","tags":["p","q"],"inner":{"b":"i"},"items":[{"b":"1"},{}],)"
                        R"("m":{"k":{"b":"v"}},"n":2147483647,"f":true,"other":{"deep":[1]}})",
                        o)
                  .has_value());
  EXPECT_EQ(o.z, -7);
  EXPECT_EQ(o.a, "x");
  EXPECT_FALSE(o.opt.has_value());
  EXPECT_EQ(o.tags, (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(o.inner.b, "i");
  ASSERT_TRUE(o.items.has_value());
  ASSERT_EQ(o.items->size(), 2u);
  EXPECT_EQ((*o.items)[0].b, "1");
  EXPECT_EQ((*o.items)[1].b, "");
  EXPECT_EQ(o.m.at("k").b, "v");
  EXPECT_EQ(o.n, 2147483647);
  EXPECT_TRUE(o.f);
}

TEST(Decode, NullAndMissingKeys) {
  Outer o;
  o.z = 5;
  o.a = "keep?";
  o.tags = std::vector<std::string>{"t"};
  o.inner.b = "kept";
  ASSERT_TRUE(Unmarshal(R"({"z":null,"a":null,"tags":null,"inner":null})", o).has_value());
  EXPECT_EQ(o.z, 5);  // a plain field keeps its value
  EXPECT_FALSE(o.a.has_value());
  EXPECT_FALSE(o.tags.has_value());
  EXPECT_EQ(o.inner.b, "kept");

  Outer empty;
  ASSERT_TRUE(Unmarshal("null", empty).has_value());
  ASSERT_TRUE(Unmarshal("{}", empty).has_value());
  EXPECT_EQ(empty.z, 0);
}

TEST(Decode, KeysMatchWithoutRegardToCase) {
  Outer o;
  ASSERT_TRUE(Unmarshal(R"({"Z":1,"INNER":{"B":"x"}})", o).has_value());
  EXPECT_EQ(o.z, 1);
  EXPECT_EQ(o.inner.b, "x");
  // An exact match wins over a folded one.
  ASSERT_TRUE(Unmarshal(R"({"z":2,"Z":3})", o).has_value());
  EXPECT_EQ(o.z, 2);
}

TEST(Decode, WrongKinds) {
  struct Case {
    std::string_view text;
    std::string_view want;
  } cases[] = {
      {R"({"z":1.5})", "json: cannot unmarshal number 1.5 into Go struct field Outer.z of type int64"},
      {R"({"z":"1"})", "json: cannot unmarshal string into Go struct field Outer.z of type int64"},
      {R"({"z":9223372036854775808})",
       "json: cannot unmarshal number 9223372036854775808 into Go struct field Outer.z of type int64"},
      {R"({"n":2147483648})",
       "json: cannot unmarshal number 2147483648 into Go struct field Outer.n of type int32"},
      {R"({"a":1})", "json: cannot unmarshal number into Go struct field Outer.a of type string"},
      {R"({"f":"true"})", "json: cannot unmarshal string into Go struct field Outer.f of type bool"},
      {R"({"tags":[1]})", "json: cannot unmarshal number into Go struct field Outer.tags of type string"},
      {R"({"tags":{}})", "json: cannot unmarshal object into Go struct field Outer.tags of type []string"},
      {R"({"inner":"x"})",
       "json: cannot unmarshal string into Go struct field Outer.inner of type test.Inner"},
      {R"({"inner":{"b":2}})",
       "json: cannot unmarshal number into Go struct field Inner.inner.b of type string"},
      {R"({"items":[{"b":true}]})",
       "json: cannot unmarshal bool into Go struct field Inner.items.b of type string"},
      {R"({"m":{"k":{"b":[]}}})",
       "json: cannot unmarshal array into Go struct field Inner.m.b of type string"},
      {R"({"m":[]})",
       "json: cannot unmarshal array into Go struct field Outer.m of type map[string]test.Inner"},
      {"[1]", "json: cannot unmarshal array into Go value of type test.Outer"},
      {R"({"Z":"x"})", "json: cannot unmarshal string into Go struct field Outer.z of type int64"},
      // The first error is reported.
      {R"({"a":1,"z":"x"})", "json: cannot unmarshal number into Go struct field Outer.a of type string"},
  };
  for (const auto& c : cases) {
    Outer o;
    auto st = Unmarshal(c.text, o);
    ASSERT_FALSE(st.has_value()) << c.text;
    EXPECT_EQ(st.error().Message(), c.want);
  }
}

TEST(Decode, TopLevelValues) {
  int64_t i = 0;
  EXPECT_EQ(Unmarshal(R"("x")", i).error().Message(),
            "json: cannot unmarshal string into Go value of type int64");
  std::map<std::string, Inner> m;
  EXPECT_EQ(Unmarshal(R"({"a":1})", m).error().Message(),
            "json: cannot unmarshal number into Go value of type test.Inner");
  std::vector<std::string> tags;
  EXPECT_EQ(Unmarshal("[1]", tags).error().Message(),
            "json: cannot unmarshal number into Go value of type string");
  double d = 0;
  ASSERT_TRUE(Unmarshal("12345678901234567890", d).has_value());
  EXPECT_EQ(d, 12345678901234567890.0);
  uint64_t u = 0;
  EXPECT_EQ(Unmarshal("-1", u).error().Message(),
            "json: cannot unmarshal number -1 into Go value of type uint64");
  EXPECT_FALSE(Unmarshal("{", u).has_value());
}

TEST(Decode, AnyValueKeepsIntegersExact) {
  std::map<std::string, Value> m;
  ASSERT_TRUE(Unmarshal(R"({"big":9007199254740993,"f":0.5,"o":{"x":[true]}})", m).has_value());
  EXPECT_EQ(m.at("big").get<uint64_t>(), 9007199254740993u);
  EXPECT_EQ(Marshal(m).value(), R"({"big":9007199254740993,"f":0.5,"o":{"x":[true]}})");
}

TEST(Decode, GoesOnAfterAnError) {
  Outer o;
  EXPECT_FALSE(Unmarshal(R"({"a":1,"z":4})", o).has_value());
  EXPECT_EQ(o.z, 4);
}

TEST(Decode, UnknownFields) {
  Outer o;
  EXPECT_TRUE(Unmarshal(R"({"z":1,"x":2,"inner":{"y":3}})", o).has_value());
  const DecodeOptions strict{.disallow_unknown_fields = true};
  EXPECT_EQ(Unmarshal(R"({"z":1,"x\"":2})", o, strict).error().Message(), R"(json: unknown field "x\"")");
  EXPECT_EQ(Unmarshal(R"({"inner":{"y":3}})", o, strict).error().Message(), R"(json: unknown field "y")");
  // Map keys are data, not fields.
  EXPECT_TRUE(Unmarshal(R"({"m":{"any":{"b":"x"}}})", o, strict).has_value());
}

}  // namespace
}  // namespace base::json
