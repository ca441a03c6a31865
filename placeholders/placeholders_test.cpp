/*
 * Pins down the placeholder language with tables of inputs, results and exact failure texts. The
 * cases go from parsing and recognition, through substitution in single strings, to whole JSON
 * trees. Most substitution tests share one map, whose entries are chosen to reach the different
 * lookup paths: full key, object prefix, string prefix and failure.
 */
#include "placeholders/placeholders.hpp"

#include <gtest/gtest.h>

namespace placeholders {
namespace {

using nlohmann::json;

// An empty `error` means that parsing must succeed and give `segments`; otherwise only the message
// is compared.
struct ParseCase {
  std::string text;
  std::vector<std::string> segments;
  std::string error;
};

TEST(ParsePlaceholder, SegmentsAndFailures) {
  // Bracketed names in the failures appear in double quotes although the input has single ones,
  // because the parser converts them first. The "a['b']" case fails on length alone, as bracket
  // content needs two characters.
  const ParseCase cases[] = {
      {"", {}, ""},
      {"a.b.c", {"a", "b", "c"}, ""},
      {".a", {"a"}, ""},
      {"dns#my-id.outputs", {"dns#my-id", "outputs"}, ""},
      {"resources['dns.internal#shared.x'].outputs", {"resources", "dns.internal#shared.x", "outputs"}, ""},
      {"resources[\"dns.internal#shared.x\"].outputs", {"resources", "dns.internal#shared.x", "outputs"}, ""},
      {"a['b-c']d", {"a", "b-c", "d"}, ""},
      {"\xc3\xa9t\xc3\xa9.x", {"\xc3\xa9t\xc3\xa9", "x"}, ""},
      {"a['b']", {}, "bracketed string contains unacceptable characters: \"b\""},
      {"a['-b']", {}, "bracketed string contains unacceptable characters: \"-b\""},
      {"a[b]", {}, "bracketed string should be quoted: b"},
      {"a['bc'", {}, "bracket must be closed: "},
      {"a['bc'.", {}, "bracket must be closed: ."},
      {"a..b", {}, "unacceptable placeholder format: .."},
      {"a.", {}, "unacceptable placeholder format: ."},
      {"a b", {}, "unacceptable placeholder format:  "},
      {"-a", {}, "unacceptable placeholder format: -"},
      {"a.'b'", {}, "unacceptable placeholder format: .\"b\""},
      {"a]", {}, "unacceptable placeholder format: ]"},
  };
  for (const ParseCase& c : cases) {
    base::Result<std::vector<std::string>> got = ParsePlaceholder(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(got.has_value()) << c.text << ": " << got.error().Message();
      EXPECT_EQ(*got, c.segments) << c.text;
    } else {
      ASSERT_FALSE(got.has_value()) << c.text;
      EXPECT_EQ(got.error().Message(), c.error) << c.text;
    }
  }
}

TEST(Placeholder, Recognised) {
  EXPECT_TRUE(IsPlaceholder("${a.b}"));
  EXPECT_FALSE(IsPlaceholder("x${a.b}"));
  // A space cannot be part of a placeholder path, so this is ordinary text and not a malformed
  // placeholder.
  EXPECT_FALSE(IsPlaceholder("${a b}"));
  EXPECT_FALSE(IsPlaceholder("${}"));
  EXPECT_FALSE(IsPlaceholder(json(5)));
  EXPECT_TRUE(ContainsPlaceholder("x-${a}-${b['c']}"));
  EXPECT_FALSE(ContainsPlaceholder("$\\{a}"));
  // The outer "${" fails at the next "$", yet the inner "${a}" is still found; the final "${c" is
  // unclosed and gives nothing.
  EXPECT_EQ(FindPlaceholders("${${a}}${b}$${c"), (std::vector<std::string_view>{"${a}", "${b}"}));
}

// The JSON library reads a braced list of pairs that start with a string as an object and other
// braced lists as arrays, so `outputs` is an object and `list` an array. The dns.internal entry
// holds its host under the full key, while the dns.default entries are reached through the shorter
// key ending in outputs. `ref` and `ref2` are strings to be extended as paths, without and with an
// existing "/.".
const SubstitutionMap kSubs = {
    {"context/app/id", "my-app"},
    {"context/res/class", "default"},
    {"context/res/id", "shared.test-id"},
    {"resources/dns.default#shared.test-id/outputs", {{"host", "h"}, {"list", {1, 2}}, {"none", nullptr}}},
    {"resources/dns.internal#shared.x/outputs/host", "internal-h"},
    {"resources/dns.default#my-id/outputs", {{"host", "mine"}}},
    {"port", 8080},
    {"flag", true},
    {"nothing", nullptr},
    {"list", {"a", "<b>"}},
    {"ref", "app"},
    {"ref2", "app/.x"},
    {"loop", "${context.app.id}"},
    {"nan", std::nan("")},
};

// `keys` must be listed in sorted order, because it is compared with the contents of a std::set.
// `value` is not looked at when `error` is set.
struct StringCase {
  std::string text;
  json value;
  std::vector<std::string> keys;
  std::string error;
};

TEST(SubstituteInString, ValuesKeysAndFailures) {
  // A placeholder that fills the whole text keeps a list as a list, but inside other text the same
  // list becomes JSON with "<" and ">" escaped. The port comes out as the string "8080" in either
  // position. A key used twice in one text is reported once.
  const StringCase cases[] = {
      {"${context.app.id}", "my-app", {"context/app/id"}, ""},
      {"x-${context.app.id}-y-${context.app.id}", "x-my-app-y-my-app", {"context/app/id"}, ""},
      {"no placeholder", "no placeholder", {}, ""},
      {"${resources.dns.outputs.host}", "h", {"resources/dns.default#shared.test-id/outputs"}, ""},
      {"${resources['dns.internal#shared.x'].outputs.host}",
       "internal-h",
       {"resources/dns.internal#shared.x/outputs/host"},
       ""},
      {"${resources.dns#my-id.outputs.host}", "mine", {"resources/dns.default#my-id/outputs"}, ""},
      {"${port}", "8080", {"port"}, ""},
      {"${flag}", "true", {"flag"}, ""},
      {"${nothing}", "null", {"nothing"}, ""},
      {"${list}", {"a", "<b>"}, {"list"}, ""},
      {"l=${list}", "l=[\"a\",\"\\u003cb\\u003e\"]", {"list"}, ""},
      {"${ref.outputs.host}", "app/.outputs.host", {"ref"}, ""},
      {"${ref2.outputs['a.b']}", "app/.x.outputs.a\\.b", {"ref2"}, ""},
      // A value that holds a placeholder is not searched again.
      {"${loop} and ${context.app.id}", "${context.app.id} and my-app", {"context/app/id", "loop"}, ""},
      {"${resources.dns.outputs.port}",
       nullptr,
       {},
       "can not replace `${resources.dns.outputs.port}`: key not found: port"},
      {"${resources.dns.outputs.none}",
       nullptr,
       {},
       "can not replace `${resources.dns.outputs.none}`: key conteins null value: none"},
      {"${resources.dns.outputs.host.x}",
       nullptr,
       {},
       "can not replace `${resources.dns.outputs.host.x}`: interface conversion error, key 'x' expected to "
       "contain "
       "map: "},
      {"${port.x}", nullptr, {}, "can not replace `${port.x}`, `8080` must be map or path"},
      {"${missing.x}", nullptr, {}, "can not replace `${missing.x}`, not found"},
      {"a ${a..b}", nullptr, {}, "unacceptable placeholder format: .."},
      {"${nan}", nullptr, {}, "marshalling value for placeholder ${nan}: json: unsupported value: NaN"},
  };
  for (const StringCase& c : cases) {
    base::Result<Substituted> got = SubstituteInString(c.text, kSubs, false);
    if (c.error.empty()) {
      ASSERT_TRUE(got.has_value()) << c.text << ": " << got.error().Message();
      EXPECT_EQ(got->value, c.value) << c.text;
      EXPECT_EQ(std::vector<std::string>(got->keys.begin(), got->keys.end()), c.keys) << c.text;
    } else {
      ASSERT_FALSE(got.has_value()) << c.text;
      EXPECT_EQ(got.error().Message(), c.error) << c.text;
    }
  }
}

TEST(SubstituteInString, KeepUnresolvedLeavesThePlaceholder) {
  base::Result<Substituted> got = SubstituteInString("${missing}", kSubs, true);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->value, "${missing}");
  EXPECT_TRUE(got->keys.empty());
  // One unresolved placeholder does not stop the others in the same text from being replaced.
  got = SubstituteInString("${missing}-${context.app.id}", kSubs, true);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->value, "${missing}-my-app");
  // Writing the value is not a failure of resolution.
  EXPECT_FALSE(SubstituteInString("${nan}", kSubs, true).has_value());
}

TEST(ContextFreeDescriptor, NeedsIdAndClass) {
  // The id is present but is a number, which counts as unknown; the id is asked for before the
  // class, so its failure comes first.
  SubstitutionMap subs = {{"context/res/id", 5}};
  base::Result<Substituted> got = SubstituteInString("${resources.dns.outputs}", subs, false);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().Message(), "can not replace `${resources.dns.outputs}`, unknown resource id");
  // The descriptor brings its own id "i", so the missing class is now what fails.
  got = SubstituteInString("${resources['a/b#i'].outputs}", subs, false);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().Message(), "can not replace `${resources['a/b#i'].outputs}`, unknown resource class");
  // The C++ literal stands for a\/b.c#i: the slash within the type is escaped in the key. With
  // class and id both given, the context is not needed.
  subs["resources/a\\/b.c#i/outputs"] = "found";
  got = SubstituteInString("${resources['a/b.c#i'].outputs}", subs, false);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->value, "found");
}

TEST(SubstituteInMap, WalksTheTreeAndRecordsKeys) {
  // In this raw string the JSON escape "$\\{" stands for $\{ in the parsed text. As a map value it
  // loses its backslash, and as a list element it keeps it.
  json tree = json::parse(R"({
    "host": "${resources.dns.outputs.host}",
    "port": "${port}",
    "n": 3,
    "escaped": "$\\{not.a.placeholder}",
    "nested": {"l": ["${context.app.id}", "$\\{x}", {"deep": "${flag}"}]},
    "keep": "${missing}"
  })");
  // Unresolved placeholders are kept, so "${missing}" passes through and does not fail the whole
  // tree.
  base::Result<KeysUsed> used = SubstituteInMap(tree, kSubs, true);
  ASSERT_TRUE(used.has_value()) << used.error().Message();
  EXPECT_EQ(tree, json::parse(R"({
    "host": "h", "port": "8080", "n": 3, "escaped": "${not.a.placeholder}",
    "nested": {"l": ["my-app", "$\\{x}", {"deep": "true"}]}, "keep": "${missing}"
  })"));
  // Fields where nothing was substituted, such as `keep` and `escaped`, have no entry. List
  // positions appear as "[0]", counted from zero.
  EXPECT_EQ(*used, (KeysUsed{{"host", {{"resources/dns.default#shared.test-id/outputs", true}}},
                             {"nested/l/[0]", {{"context/app/id", true}}},
                             {"nested/l/[2]/deep", {{"flag", true}}},
                             {"port", {{"port", true}}}}));
}

TEST(SubstituteInMap, NamesTheFieldOfTheFailure) {
  // Below nested maps the innermost key is named, here b. Once a list lies on the path, the key
  // holding the list is named instead, even when the string sits under c in a map within it.
  struct Case {
    std::string tree;
    std::string message;
  } cases[] = {
      {R"({"a": {"b": "x ${missing}"}})",
       "placeholder `x ${missing}` for field `b`: can not replace `${missing}`, not found"},
      {R"({"a": ["${missing}"]})",
       "placeholder `${missing}` for field `a`: can not replace `${missing}`, not found"},
      {R"({"a": [{"c": "${missing}"}]})",
       "placeholder `${missing}` for field `a`: can not replace `${missing}`, not found"},
      {R"({"a": [[1, "${missing}"]]})",
       "placeholder `${missing}` for field `a`: can not replace `${missing}`, not found"},
  };
  for (const Case& c : cases) {
    json tree = json::parse(c.tree);
    base::Result<KeysUsed> used = SubstituteInMap(tree, kSubs, false);
    ASSERT_FALSE(used.has_value()) << c.tree;
    EXPECT_EQ(used.error().Message(), c.message);
    // The typed error must be recoverable from the returned one, and its cause must hold the bare
    // message without the placeholder and field prefix.
    const auto* kind = base::As<PlaceholderReplaceError>(used.error());
    ASSERT_NE(kind, nullptr);
    ASSERT_TRUE(kind->Err.has_value());
    EXPECT_EQ(kind->Err->Message(), "can not replace `${missing}`, not found");
  }
}

}  // namespace
}  // namespace placeholders
