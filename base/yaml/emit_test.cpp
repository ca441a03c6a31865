/*
 * Checks the YAML text that Emit produces and the order that KeyLess gives to keys. Expected text
 * comes from a golden data file and from a table of literals, and both are compared byte for byte
 * through EmitOk, as are the expected errors. The round-trip test needs no expected text: it calls
 * Emit directly and feeds the result to FirstDocumentToJson under two rule sets. The tests share
 * no state, so they can run in any order.
 */
#include "base/yaml/emit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/yaml/convert.hpp"
#include "base/yaml/testing.hpp"

namespace base::yaml {
namespace {

using nlohmann::json;

// Folds both outcomes into one string, so a table row or a single EXPECT_EQ can state either the
// text or the error. Emitted text ends in a line break and the expected errors do not, which keeps
// the two apart.
std::string EmitOk(const json& v) {
  Result<std::string> out = Emit(v);
  return out ? *out : "error: " + out.error().Message();
}

// Every case of emit_cases.json against the reference printer's output.
TEST(YamlEmit, MatchesReferencePrinter) {
  json golden = testing::ReadTestData("emit_golden.json");
  // Without this bound an empty or cut-down data file would let the loop below pass while checking
  // little or nothing.
  ASSERT_GT(golden.size(), 100u);
  for (const json& c : golden) {
    EXPECT_EQ(EmitOk(c["in"]), c["out"].get<std::string>()) << "input: " << c["in"].dump();
  }
}

TEST(YamlEmit, PrinterLayout) {
  struct Case {
    json in;
    std::string want;
  };
  // The number rows turn on what fits an unsigned 64-bit integer: 1e19 is below
  // 18446744073709551615 and is expected as digits, while 1e20 and 3e20 lie above it and are
  // expected with an exponent. The key "n" is quoted because YAML 1.1 reads it as a boolean. The
  // last literal is split after \xff because a hex escape would take the following b as another
  // digit.
  const Case cases[] = {
      // A text value prints as a plain scalar, a message too.
      {"The Score file validated successfully", "The Score file validated successfully\n"},
      {json::array(), "[]\n"},
      {json::object(), "{}\n"},
      {json{{"apiVersion", "entity.tarvex.dev/v0"},
            {"kind", "Environment"},
            {"metadata", {{"id", "dev"}, {"org_id", "my-org"}}},
            {"entity", {{"name", "Dev"}, {"tags", json::array({"a", "b"})}, {"vars", json::object()}}}},
       "apiVersion: entity.tarvex.dev/v0\n"
       "entity:\n"
       "  name: Dev\n"
       "  tags:\n"
       "  - a\n"
       "  - b\n"
       "  vars: {}\n"
       "kind: Environment\n"
       "metadata:\n"
       "  id: dev\n"
       "  org_id: my-org\n"},
      {json::array(
           {json{{"Level", "ERROR"}, {"Location", "/"}, {"Message", "missing properties: 'containers'"}}}),
       "- Level: ERROR\n  Location: /\n  Message: 'missing properties: ''containers'''\n"},
      // Floats in the form their JSON text reads back as.
      {json{{"a", 1.0}, {"b", 1e20}, {"c", 1e21}, {"d", 1e-7}, {"e", 0.000001}, {"f", -0.0}, {"g", 2.5}},
       "a: 1\nb: 1e+20\nc: 1e+21\nd: 1e-07\ne: 1e-06\nf: 0\ng: 2.5\n"},
      {json{{"big", 1e19}, {"huge", 1e20 * 3}}, "big: 10000000000000000000\nhuge: 3e+20\n"},
      {json{{"n", nullptr}, {"t", true}, {"i", -7}, {"u", std::numeric_limits<uint64_t>::max()}},
       "i: -7\n\"n\": null\nt: true\nu: 18446744073709551615\n"},
      // Invalid UTF-8 is replaced as the JSON form replaces it.
      {std::string("a\xff"
                   "b"),
       "a\xEF\xBF\xBD"
       "b\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(EmitOk(c.in), c.want) << c.in.dump();
}

TEST(YamlEmit, ValuesWithoutJsonFormFail) {
  // The bad number sits inside an object here and inside an array below, so the failure has to
  // travel out of a container.
  EXPECT_EQ(EmitOk(json{{"x", std::nan("")}}), "error: json: unsupported value: NaN");
  EXPECT_EQ(EmitOk(json::array({-std::numeric_limits<double>::infinity()})),
            "error: json: unsupported value: -Inf");
  json deep;
  json* innermost = &deep;
  // Each pass replaces the innermost value with [1] and then steps to that 1, giving [1], [[1]]
  // and so on, until kDefaultMaxDepth + 1 arrays are nested.
  for (int i = 0; i < kDefaultMaxDepth + 1; ++i) {
    *innermost = json::array({1});
    innermost = &(*innermost)[0];
  }
  // A value has no source position, so this message carries no line number, unlike the one
  // Expansion::TooDeep builds for parsed nodes.
  EXPECT_EQ(EmitOk(deep), "error: yaml: exceeded max depth of " + std::to_string(kDefaultMaxDepth));
}

TEST(YamlEmit, KeyOrder) {
  // Must stay strictly ascending and free of repeats, since the loops take the index as the
  // expected rank. "a2" stands before "a02" to pin down the tie between digit runs of equal value.
  const std::vector<std::string> sorted = {"",   "1",   "2",   "10", "B",  "a-b", "a_b",
                                           "a2", "a02", "a10", "aB", "ab", "b"};
  for (size_t i = 0; i < sorted.size(); ++i) {
    // Covers both directions of every pair and each key against itself, where KeyLess must return
    // false, as a strict ordering for sorting requires.
    for (size_t j = 0; j < sorted.size(); ++j) {
      EXPECT_EQ(KeyLess(sorted[i], sorted[j]), i < j) << '"' << sorted[i] << "\" vs \"" << sorted[j] << '"';
    }
  }
}

// Whatever is emitted reads back, under the 1.1 rules the printer quotes for
// and under the core rules, as the value that went in.
TEST(YamlEmit, RoundTrips) {
  json values = json::array();
  // Many of these would change type if written plain: in YAML 1.1 "yes" is a boolean and "017" is
  // 15, while under the core rules "0o17" is 15.
  for (const char* s : {"",
                        " ",
                        "yes",
                        "no",
                        "on",
                        "off",
                        "y",
                        "n",
                        "~",
                        "null",
                        "true",
                        "1",
                        "-1",
                        "0x1F",
                        "0o17",
                        "017",
                        "1e3",
                        ".5",
                        ".inf",
                        "-.inf",
                        ".nan",
                        "1:20",
                        "2024-01-01",
                        "2024-01-01T10:00:00Z",
                        "- a",
                        "? b",
                        ": c",
                        "#d",
                        "e #f",
                        "g: h",
                        "[i]",
                        "{j}",
                        "&k",
                        "*l",
                        "!m",
                        "|n",
                        ">o",
                        "'p'",
                        "\"q\"",
                        "%r",
                        "@s",
                        "`t",
                        "u\tv",
                        "w\nx",
                        "y\n",
                        "z\n\n",
                        "\n",
                        " lead",
                        "trail ",
                        "a \nb",
                        "a\n b",
                        "caf\xC3\xA9",
                        "\xF0\x9F\x98\x80",
                        "\xE2\x80\xA8",
                        "\xC2\x85",
                        "\xEF\xBB\xBF",
                        "---",
                        "...",
                        "<<",
                        "\\",
                        "a\rb"}) {
    values.push_back(s);
  }
  values.push_back(std::string(300, 'x') + " " + std::string(100, 'y'));
  // The run of z starts after 39 characters and is 80 long, so it crosses column 80 and the space
  // before "end" is the first possible fold after it.
  values.push_back("words " + std::string(20, 'w') + "  two spaces " + std::string(80, 'z') + " end");
  // A plain "<<" key would satisfy IsMergeKey, so it has to be quoted to remain an ordinary key.
  json doc = {
      {"list", values},
      {"nested", {{"a", {{"b", json::array({json::object(), json::array(), 1, 2.5, -3, true, nullptr})}}}}},
      {"keys",
       {{"yes", 1}, {"1", 2}, {"<<", "<<"}, {"multi\nline", 3}, {std::string(200, 'k'), 4}, {" ", 5}}}};
  Result<std::string> text = Emit(doc);
  ASSERT_TRUE(text);
  for (Rules rules : {Rules::kYaml11, Rules::kCore}) {
    // Built afresh for each pass, so the two readings of the same text differ only in their rules.
    Options o;
    o.rules = rules;
    Result<json> back = FirstDocumentToJson(*text, o);
    ASSERT_TRUE(back) << back.error().Message() << "\n" << *text;
    EXPECT_EQ(testing::Canon(*back), testing::Canon(doc)) << *text;
  }
}

}  // namespace
}  // namespace base::yaml
