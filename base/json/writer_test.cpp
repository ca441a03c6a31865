/*
 * Pins down the exact bytes the JSON writer produces: number forms, escapes, member order,
 * indentation and error messages. Most cases go through MustMarshal, which marshals a value and
 * expects success; tests of raw text, omitted members and misuse drive a Writer by hand and end
 * with Finish. Expected strings are compared whole, so a change of a single space or escape in the
 * layout shows up here.
 */
#include "base/json/writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json/test_records.hpp"

namespace base::json {
namespace {

using testing::Inner;
using testing::Outer;

// The error is read only when the expectation fails, as the streamed message is not evaluated
// otherwise. A failed marshal then yields an empty string, so the caller's comparison fails too
// instead of ending the run.
std::string MustMarshal(const auto& v, const WriteOptions& opts = {}) {
  auto r = Marshal(v, opts);
  EXPECT_TRUE(r.has_value()) << r.error().Message();
  return r.value_or("");
}

// The cases sit on both sides of the switch between plain and exponent form: 0.000001 is plain
// while 9.999999999e-7 is not, and 1e20 is plain while 1e21 is not. The largest double, the
// smallest subnormal and negative zero cover the ends of the range.
TEST(Writer, FloatForm) {
  struct Case {
    double v;
    std::string_view want;
  } cases[] = {
      {1.0, "1"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1e-7, "1e-7"},
      {0.000001, "0.000001"},
      {1.5e-7, "1.5e-7"},
      {9.999999999e-7, "9.999999999e-7"},
      {3e-5, "0.00003"},
      {123456789.125, "123456789.125"},
      {1.2345678901234567e20, "123456789012345670000"},
      {0.1, "0.1"},
      {0.30000000000000004, "0.30000000000000004"},
      {-2.5e-10, "-2.5e-10"},
      {1e23, "1e+23"},
      {1e100, "1e+100"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
      {0.0, "0"},
      {-0.0, "-0"},
  };
  for (const auto& c : cases) EXPECT_EQ(MustMarshal(c.v), c.want) << c.v;
}

TEST(Writer, UnsupportedFloats) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double v;
    std::string_view want;
  } cases[] = {{std::nan(""), "json: unsupported value: NaN"},
               {inf, "json: unsupported value: +Inf"},
               {-inf, "json: unsupported value: -Inf"}};
  for (const auto& c : cases) {
    // The valid 1 comes first, so the error has to surface from inside an array that is already
    // partly written.
    auto r = Marshal(std::vector<double>{1, c.v});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().Message(), c.want);
  }
}

TEST(Writer, Integers) {
  EXPECT_EQ(MustMarshal(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(MustMarshal(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
  // 9007199254740993 is 2^53 + 1, which a double cannot hold; a detour through floating point
  // would end in 992.
  EXPECT_EQ(MustMarshal(Value(9007199254740993)), "9007199254740993");
}

// Each input is written with HTML escaping on and off; only '<', '>' and '&' may differ between
// the two. The control character case gives its length explicitly because it starts with a NUL
// byte, and it shows 0x7f passing through unescaped.
TEST(Writer, StringEscapes) {
  struct Case {
    std::string_view in;
    std::string_view html_safe;
    std::string_view plain;  // escape_html off
  } cases[] = {
      {"a & b", R"("a \u0026 b")", R"("a & b")"},
      {"<tag>", R"("\u003ctag\u003e")", R"("<tag>")"},
      {"\"\\/", R"("\"\\/")", R"("\"\\/")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")", R"("\b\f\n\r\t")"},
      {std::string_view("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\"",
       "\"\\u0000\\u0001\\u001f\x7f\""},
      {"a\u2028b\u2029", R"("a\u2028b\u2029")", R"("a\u2028b\u2029")"},
      {"é€😀", "\"é€😀\"", "\"é€😀\""},
      // Invalid UTF-8, one replacement per byte that starts no valid sequence:
      // a stray byte, an overlong form, an encoded surrogate, a truncated sequence.
      {"\xff", R"("\ufffd")", R"("\ufffd")"},
      {"\xc0\x80", R"("\ufffd\ufffd")", R"("\ufffd\ufffd")"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")", R"("\ufffd\ufffd\ufffd")"},
      {"x\xe2\x82", R"("x\ufffd\ufffd")", R"("x\ufffd\ufffd")"},
      {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")", R"("\ufffd\ufffd\ufffd\ufffd")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MustMarshal(c.in), c.html_safe) << c.in;
    EXPECT_EQ(MustMarshal(c.in, {.escape_html = false}), c.plain) << c.in;
  }
}

TEST(Writer, ValueLayout) {
  // The bytewise order puts "B" (0x42) before "_" (0x5f), "a" (0x61) and "b", with "é" last
  // because its first byte is 0xc3.
  const Value doc = Value::parse(R"({"b":[1,{"y":null,"x":true}],"a":{},"B":[],"é":"<","_":2.5})");
  EXPECT_EQ(MustMarshal(doc), R"({"B":[],"_":2.5,"a":{},"b":[1,{"x":true,"y":null}],"é":"\u003c"})");
  // Same document in the printer's layout: empty containers stay on one line, and a line end
  // follows the closing brace.
  EXPECT_EQ(MustMarshal(doc, kPrinterLayout), R"({
  "B": [],
  "_": 2.5,
  "a": {},
  "b": [
    1,
    {
      "x": true,
      "y": null
    }
  ],
  "é": "\u003c"
}
)");
}

TEST(Writer, RecordsInFieldOrder) {
  Outer v;
  v.z = 3;
  v.a = "x";
  // A present but empty list is written as [], while the untouched items member comes out as null.
  v.tags.emplace();
  // Inserted as b, a to show that the map's own order decides, whereas the record's members keep
  // the order in which they are written.
  v.m = {{"b", {"1"}}, {"a", {"<&>"}}};
  EXPECT_EQ(MustMarshal(v), R"({"z":3,"a":"x","tags":[],"inner":{"b":""},"items":null,)"
                            R"("m":{"a":{"b":"\u003c\u0026\u003e"},"b":{"b":"1"}},"n":0,"f":false})");
  EXPECT_EQ(MustMarshal(v, {.indent = true}), R"({
  "z": 3,
  "a": "x",
  "tags": [],
  "inner": {
    "b": ""
  },
  "items": null,
  "m": {
    "a": {
      "b": "\u003c\u0026\u003e"
    },
    "b": {
      "b": "1"
    }
  },
  "n": 0,
  "f": false
})");
}

TEST(Writer, OmitEmpty) {
  // Writes one member into an otherwise empty object, so "{}" means that it was left out.
  auto one = [](auto v) {
    std::string out;
    Writer w(out);
    w.BeginObject();
    w.FieldOmitEmpty("k", v);
    w.EndObject();
    EXPECT_TRUE(w.Finish().has_value());
    return out;
  };
  // Left out: the empty values.
  EXPECT_EQ(one(std::optional<std::string>()), "{}");
  EXPECT_EQ(one(std::string()), "{}");
  EXPECT_EQ(one(false), "{}");
  EXPECT_EQ(one(int64_t{0}), "{}");
  EXPECT_EQ(one(0.0), "{}");
  EXPECT_EQ(one(std::vector<int>{}), "{}");
  EXPECT_EQ(one(std::map<std::string, int>{}), "{}");
  EXPECT_EQ(one(Value()), "{}");
  // Written: a present optional whatever it holds, and records.
  EXPECT_EQ(one(std::optional<std::string>("")), R"({"k":""})");
  EXPECT_EQ(one(std::optional<bool>(false)), R"({"k":false})");
  EXPECT_EQ(one(std::optional<std::map<std::string, int>>(std::in_place)), R"({"k":{}})");
  // A record counts as non-empty even when its members are all at their defaults.
  EXPECT_EQ(one(Inner{}), R"({"k":{"b":""}})");
}

TEST(Writer, RawKeepsOrderAndTakesTheLayout) {
  std::string out;
  Writer w(out, {.indent = true});
  w.BeginObject();
  w.Key("r");
  w.Raw(R"( { "z" : [ 1 , "<\u0041" ], "a":{}, "s": "\u2028 x" } )");
  w.EndObject();
  ASSERT_TRUE(w.Finish().has_value());
  EXPECT_EQ(out,
            "{\n  \"r\": {\n    \"z\": [\n      1,\n      \"\\u003c\\u0041\"\n    ],\n    \"a\": {},\n"
            "    \"s\": \"\\u2028 x\"\n  }\n}");

  std::string compact;
  Writer c(compact, {.escape_html = false});
  // Without HTML escaping the string token is copied whole, and -1.5e3 keeps its spelling instead
  // of becoming -1500.
  c.Raw("[ \"<\" , true,null , -1.5e3 ]");
  ASSERT_TRUE(c.Finish().has_value());
  EXPECT_EQ(compact, R"(["<",true,null,-1.5e3])");
}

// One kind of misuse per case. The calls themselves report nothing; the message comes out of
// Finish, which returns the first error recorded.
TEST(Writer, Misuse) {
  struct Case {
    std::function<void(Writer&)> write;
    std::string_view want;
  } cases[] = {
      {[](Writer& w) { w.Raw("{\"a\":}"); }, "json: invalid raw JSON value"},
      {[](Writer& w) { w.Raw(""); }, "json: invalid raw JSON value"},
      {[](Writer& w) { w.BeginObject(); }, "json: writer: unclosed object or array"},
      {[](Writer& w) { w.EndArray(); }, "json: writer: unbalanced end of object or array"},
      {[](Writer& w) { w.Key("k"); }, "json: writer: key outside an object"},
      {[](Writer& w) {
         w.BeginObject();
         // The value is still written, so the object closes normally and the missing key is the
         // error that remains.
         w.Int(1);
         w.EndObject();
       },
       "json: writer: value in an object without a key"},
  };
  for (const auto& c : cases) {
    // A new string and Writer for each case, because an error stays with its Writer.
    std::string out;
    Writer w(out);
    c.write(w);
    auto st = w.Finish();
    ASSERT_FALSE(st.has_value()) << c.want;
    EXPECT_EQ(st.error().Message(), c.want);
  }
}

// What the JSON printer writes for the values commands hand it.
TEST(Writer, PrinterLayout) {
  EXPECT_EQ(MustMarshal(std::vector<Inner>{}, kPrinterLayout), "[]\n");
  EXPECT_EQ(MustMarshal(std::string("Tom & Jerry"), kPrinterLayout), "\"Tom \\u0026 Jerry\"\n");
  EXPECT_EQ(MustMarshal(std::vector<Inner>{{"x"}, {"y"}}, kPrinterLayout),
            "[\n  {\n    \"b\": \"x\"\n  },\n  {\n    \"b\": \"y\"\n  }\n]\n");
  // An absent list prints as null, unlike the empty list above.
  EXPECT_EQ(MustMarshal(std::optional<std::vector<Inner>>(), kPrinterLayout), "null\n");
}

TEST(Writer, FormatsWithPercentV) {
  const Value doc = Value::parse(R"({"b":[1,"<x>"],"a":1.5})");
  // Formatting sorts the keys but leaves '<' unescaped, unlike marshalling with the default
  // options.
  EXPECT_EQ(Sprintf("got %v", doc), R"(got {"a":1.5,"b":[1,"<x>"]})");
  // A string taken out of a document prints bare with %v and quoted with %q; the large integer
  // keeps its last digit.
  EXPECT_EQ(Sprintf("%v %q %v %v %v %v", doc["b"][1], doc["b"][1], Value(9007199254740993), Value(0.5),
                    Value(true), Value()),
            R"(<x> "<x>" 9007199254740993 0.5 true <nil>)");
  // An integer reports "float64" although it is stored as an integer.
  struct Case {
    Value v;
    std::string_view type;
  } cases[] = {{doc, "map[string]interface {}"},
               {Value::array(), "[]interface {}"},
               {Value("s"), "string"},
               {Value(1), "float64"},
               {Value(true), "bool"},
               {Value(), "<nil>"}};
  for (const auto& c : cases) EXPECT_EQ(Sprintf("%T", c.v), c.type);
}

}  // namespace
}  // namespace base::json
