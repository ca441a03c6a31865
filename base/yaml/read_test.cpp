/*
 * Checks what YAML text turns into: JSON values compared in canonical form, node trees looked at
 * field by field, and exact error messages. Many cases go through FirstAsCanon, which folds
 * success and failure into one string so that a single comparison covers both. The others call the
 * document functions or a Reader directly, because they need several documents, the nodes
 * themselves or the fields of an error. Where the two rule sets read the same text differently,
 * each gets its own expected value.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/yaml/convert.hpp"
#include "base/yaml/reader.hpp"
#include "base/yaml/testing.hpp"

namespace base::yaml {
namespace {

using nlohmann::json;
using testing::Canon;

// The "error: " prefix is added here and is not part of the message, so a refused input cannot
// pass for a value.
std::string FirstAsCanon(const std::string& text, Rules rules) {
  Options o;
  o.rules = rules;
  Result<json> v = FirstDocumentToJson(text, o);
  return v ? Canon(*v) : "error: " + v.error().Message();
}

// Every case of read_cases.json, read under both rule sets, against what the
// reference readers made of it (testdata/oracle).
TEST(YamlRead, MatchesReferenceReaders) {
  json golden = testing::ReadTestData("read_golden.json");
  // Without this, an empty or cut-down data file would let the loop pass while comparing little or
  // nothing.
  ASSERT_GT(golden.size(), 50u);
  for (const json& c : golden) {
    std::string in = c["in"];
    EXPECT_EQ(FirstAsCanon(in, Rules::kYaml11), c["yaml11"].get<std::string>()) << "yaml 1.1 rules, input:\n"
                                                                                << in;
    std::string core = c["core"];
    // The core reference turns timestamps into time values; here they stay
    // the text that was written (checked below).
    if (core.find("time.Time") != std::string::npos) continue;
    EXPECT_EQ(FirstAsCanon(in, Rules::kCore), core) << "core rules, input:\n" << in;
  }
}

TEST(YamlRead, TimestampsStayText) {
  for (Rules rules : {Rules::kYaml11, Rules::kCore}) {
    // The text survives to the letter: the fraction stays .10 and the offset is not converted to
    // another zone.
    EXPECT_EQ(FirstAsCanon("a: 2001-12-14\nb: 2001-12-14T21:59:43.10-05:00\n", rules),
              R"({"a":"2001-12-14","b":"2001-12-14T21:59:43.10-05:00"})");
  }
}

TEST(YamlRead, MultiDocumentStream) {
  struct Case {
    std::string in;
    std::string want;  // the documents' canonical forms, joined by " | "
  };
  // No content means no documents, so the result is an empty string, whereas two bare markers open
  // two documents that are each null.
  const Case cases[] = {
      {"", ""},
      {"# nothing but a comment\n", ""},
      {"---\n---\n", "null | null"},
      {"a: 1\n---\n- x\n...\n--- 3\n", R"({"a":1} | ["x"] | 3)"},
      {"a: &x 1\n---\nb: 2\n", R"({"a":1} | {"b":2})"},
  };
  for (const Case& c : cases) {
    Result<std::vector<json>> docs = DocumentsToJson(c.in);
    ASSERT_TRUE(docs) << docs.error().Message();
    std::string got;
    for (const json& d : *docs) got += (got.empty() ? "" : " | ") + Canon(d);
    EXPECT_EQ(got, c.want) << c.in;
  }
  // Anchors belong to their document.
  Result<std::vector<json>> docs = DocumentsToJson("a: &x 1\n---\nb: *x\n");
  // The first document is sound, yet the whole call fails, because the anchor table is emptied
  // before the second one is read.
  ASSERT_FALSE(docs);
  EXPECT_EQ(docs.error().Message(), "yaml: unknown anchor 'x' referenced");
}

// The first document is handed out before the second is parsed, so a later error does not take it
// back. The third call returns the stored failure instead of parsing on.
TEST(YamlRead, ReaderStopsAtTheFirstBadDocumentAndKeepsFailing) {
  Reader r("a: 1\n---\nb: : c\n");
  Result<std::optional<Document>> first = r.Next();
  ASSERT_TRUE(first && *first);
  Result<std::optional<Document>> second = r.Next();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().Message(), "yaml: line 3: mapping values are not allowed in this context");
  EXPECT_FALSE(r.Next());
}

TEST(YamlRead, NodesKeepKindTagStyleAndPosition) {
  Result<std::vector<Document>> docs =
      ReadAll("a: !!str 1\nb:\n  - 'q'\n  - &n {x: y}\nc: *n\nd: |\n  lit\n");
  ASSERT_TRUE(docs) << docs.error().Message();
  const Node& root = (*docs)[0].Root();
  ASSERT_TRUE(root.IsMapping());
  // A mapping's children run key, value, key, value. Four pairs make 8 children, and the value of
  // pair i, counted from 0, sits at 2 * i + 1.
  ASSERT_EQ(root.children.size(), 8u);
  const Node& a = *root.children[1];
  EXPECT_EQ(a.ShortTag(), "!!str");
  EXPECT_EQ(a.value, "1");
  EXPECT_EQ(a.mark.line, 1);
  // A node's mark is where its properties begin: column 4 holds the tag's first "!", while the 1
  // itself stands in column 10.
  EXPECT_EQ(a.mark.column, 4);
  const Node& list = *root.children[3];
  ASSERT_TRUE(list.IsSequence());
  EXPECT_FALSE(list.flow);
  EXPECT_EQ(list.children[0]->style, ScalarStyle::kSingleQuoted);
  EXPECT_EQ(list.children[0]->mark.line, 3);
  EXPECT_EQ(list.children[0]->mark.column, 5);
  const Node& flow = *list.children[1];
  EXPECT_TRUE(flow.IsMapping());
  EXPECT_TRUE(flow.flow);
  EXPECT_EQ(flow.anchor, "n");
  EXPECT_EQ(root.children[7]->style, ScalarStyle::kLiteral);
  EXPECT_EQ(root.children[7]->value, "lit\n");
  const Node& alias = *root.children[5];
  ASSERT_TRUE(alias.IsAlias());
  EXPECT_EQ(alias.value, "n");
  // An alias points at the anchored node itself, not at a copy, so comparing addresses is
  // meaningful.
  EXPECT_EQ(alias.target, &flow);
  EXPECT_EQ(&alias.Resolved(), &flow);
}

TEST(YamlRead, SyntaxErrorsCarryTheParserFields) {
  Options o;
  Result<std::vector<Document>> r = ReadAll("x:\n  - a\n  b: c\n", o);
  ASSERT_FALSE(r);
  const SyntaxError* e = As<SyntaxError>(r.error());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->problem, "did not find expected '-' indicator");
  EXPECT_EQ(e->context, "while parsing a block collection");
  EXPECT_EQ(e->problem_mark.line, 3);
  EXPECT_EQ(e->problem_mark.column, 3);
  EXPECT_EQ(e->context_mark.line, 2);
}

TEST(YamlRead, BadBytesAreRefused) {
  struct Case {
    std::string in;
    std::string want;
  };
  // 0xff can start no character, and 0xc3 needs a second byte that the line break is not. The last
  // input gives its length, 7, because a plain literal would end at the NUL.
  const Case cases[] = {
      {"a: \xff\n", "yaml: invalid leading UTF-8 octet"},
      {"a: \xc3\n", "yaml: invalid trailing UTF-8 octet"},
      {std::string("a: b\0c\n", 7), "yaml: control characters are not allowed"},
  };
  for (const Case& c : cases) {
    Result<json> v = FirstDocumentToJson(c.in);
    ASSERT_FALSE(v) << c.in;
    EXPECT_EQ(v.error().Message(), c.want);
  }
  // A byte-order mark is skipped.
  EXPECT_EQ(FirstAsCanon("\xEF\xBB\xBF"
                         "a: 1\n",
                         Rules::kCore),
            R"({"a":1})");
}

TEST(YamlRead, DuplicateKeysAsTheCallerChooses) {
  const std::string in = "a: 1\nb: {c: 1, c: 2}\na: 3\n";
  Options o;
  o.rules = Rules::kCore;
  o.duplicate_keys = DuplicateKeys::kLastWins;
  Result<json> v = FirstDocumentToJson(in, o);
  ASSERT_TRUE(v) << v.error().Message();
  // The later value wins at both levels: "a" ends as 3 and the nested "c" as 2.
  EXPECT_EQ(Canon(*v), R"({"a":3,"b":{"c":2}})");

  o.rules = Rules::kYaml11;
  o.duplicate_keys = DuplicateKeys::kError;
  v = FirstDocumentToJson(in, o);
  ASSERT_FALSE(v);
  // Every repeat is listed; a mapping with repeats is not looked into further.
  EXPECT_EQ(v.error().Message(),
            "yaml: unmarshal errors:\n  line 3: mapping key \"a\" already defined at line 1");
  // The outer keys differ here, so both inner mappings are reached, the second one through a list,
  // and their errors are gathered into one message.
  v = FirstDocumentToJson("x: {c: 1, c: 2}\ny: [{d: 1, d: 2}]\n", o);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().Message(),
            "yaml: unmarshal errors:\n  line 1: mapping key \"c\" already defined at line 1\n"
            "  line 2: mapping key \"d\" already defined at line 2");
}

TEST(YamlRead, NonTextKeysBecomeText) {
  const std::string in = "1: a\n0x10: b\n1.5: c\nyes: d\n'q': e\n";
  // Core rules keep a key as it was written, while the 1.1 rules turn the resolved value into
  // text, so 0x10 becomes "16" and yes becomes "true".
  EXPECT_EQ(FirstAsCanon(in, Rules::kCore), R"({"0x10":"b","1":"a","1.5":"c","q":"e","yes":"d"})");
  EXPECT_EQ(FirstAsCanon(in, Rules::kYaml11), R"({"1":"a","1.5":"c","16":"b","q":"e","true":"d"})");
  EXPECT_EQ(FirstAsCanon("~: x\n", Rules::kYaml11), "error: yaml: line 1: invalid map key: null");
  EXPECT_EQ(FirstAsCanon("~: x\n", Rules::kCore), R"({"~":"x"})");
  EXPECT_EQ(FirstAsCanon("? {a: 1}\n: x\n", Rules::kCore), "error: yaml: line 1: invalid map key: a mapping");
}

// A few hundred bytes that would expand to billions of nodes.
TEST(YamlRead, AliasBombsAreRefused) {
  // "a" holds 10 scalars, "b" 100, and "k", the eleventh list, would hold 10^11.
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  for (char c = 'b'; c <= 'k'; ++c) {
    std::string prev(1, static_cast<char>(c - 1));
    bomb += std::string(1, c) + ": &" + c + " [*" + prev + ", *" + prev + ", *" + prev + ", *" + prev +
            ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev + "]\n";
  }
  for (Rules rules : {Rules::kYaml11, Rules::kCore}) {
    EXPECT_EQ(FirstAsCanon(bomb, rules), "error: yaml: document contains excessive aliasing");
  }
  // The same through merge keys, which expand keys rather than items.
  std::string merges = "a0: &a0 {k: 1}\n";
  // Each mapping merges the one before it twice, so following them all takes about 2^40 steps
  // although the result would have the single key "k".
  for (int i = 1; i <= 40; ++i) {
    std::string p = "*a" + std::to_string(i - 1);
    merges += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " {<<: [" + p + ", " + p + "]}\n";
  }
  EXPECT_EQ(FirstAsCanon(merges, Rules::kCore), "error: yaml: document contains excessive aliasing");
  // Moderate reuse is fine.
  EXPECT_EQ(FirstAsCanon("a: &a [1, 2]\nb: [*a, *a, *a]\n", Rules::kCore),
            "{\"a\":[1,2],\"b\":[[1,2],[1,2],[1,2]]}");
}

TEST(YamlRead, DeepNestingIsRefused) {
  Options o;
  o.max_depth = 50;
  std::string ok(50, '['), deep(51, '[');
  ok += std::string(50, ']');
  // The brackets are balanced, which leaves depth as the one thing wrong with this input.
  deep += std::string(51, ']');
  EXPECT_TRUE(FirstDocumentToJson(ok, o));
  Result<json> v = FirstDocumentToJson(deep, o);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().Message(), "yaml: line 1: exceeded max depth of 50");
  // Chains of aliases nest beyond what the text shows.
  std::string chain = "a0: &a0 [1]\n";
  // The text itself nests two deep, the root mapping and one list. With aliases followed, a60 is
  // 61 lists deep, so the limit has to hold during conversion too.
  for (int i = 1; i <= 60; ++i) {
    chain += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [*a" + std::to_string(i - 1) + "]\n";
  }
  v = FirstDocumentToJson(chain, o);
  ASSERT_FALSE(v);
  EXPECT_NE(v.error().Message().find("exceeded max depth of 50"), std::string::npos);
  // The default limit holds against a long run of brackets.
  EXPECT_FALSE(FirstDocumentToJson(std::string(100000, '[')));
}

}  // namespace
}  // namespace base::yaml
