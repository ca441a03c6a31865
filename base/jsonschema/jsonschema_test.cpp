/*
 * Checks the validator from the outside: small schemas and documents are compiled and validated,
 * and the exact texts, locations and verdicts are compared. Most tests take the same path: a
 * `Compiler` receives the resources, `Compile` yields a `Schema`, `Validate` yields a `Status`,
 * and `Tree` opens its error so that leaves and causes can be read. The helpers at the top supply
 * a valid document and a compiled schema, which tests then break in one known place. Later tests
 * cover lifetimes, the order of errors, refused schemas, and the limits on depth, steps and kept
 * errors. Expected wording is spelled out in full, so a changed message breaks these tests.
 */
#include "base/jsonschema/jsonschema.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "base/jsonschema/node.hpp"

namespace base::jsonschema {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// The shapes of the entity schemas: a frame with metadata, entity and status.
const json kApplication = json::parse(R"({
  "$schema": "https://json-schema.org/draft/2020-12/schema",
  "$id": "./application.yaml",
  "type": "object",
  "properties": {
    "apiVersion": {"type": "string"},
    "kind": {"type": "string"},
    "metadata": {"type": "object", "properties": {"id": {"type": "string"}}, "required": ["id"]},
    "entity": {"type": "object", "properties": {"name": {"type": "string"}}, "required": ["name"]},
    "status": {
      "type": "object",
      "properties": {"created_at": {"type": "string", "format": "date-time"}, "created_by": {"type": "string"}},
      "required": ["created_at", "created_by"]
    }
  },
  "required": ["apiVersion", "kind", "metadata", "entity"]
})");

// "metadata" and "from_id" are required but not described under "properties", so only their
// absence can fail, not their type.
const json kDeployment = json::parse(R"({
  "$schema": "https://json-schema.org/draft/2020-12/schema",
  "$id": "./deployment.yaml",
  "type": "object",
  "properties": {
    "status": {"type": "object", "properties": {"status": {"type": "string"}}, "required": ["status", "from_id"]}
  },
  "required": ["metadata"]
})");

// The "$ref" resolves against this schema's own "$id". Added as "schemas/environment.json", the
// schema becomes "schemas/environment.yaml", and "./deployment.yaml" then means
// "schemas/deployment.yaml".
const json kEnvironment = json::parse(R"({
  "$schema": "https://json-schema.org/draft/2020-12/schema",
  "$id": "./environment.yaml",
  "type": "object",
  "properties": {
    "status": {"type": "object", "properties": {"last_deploy": {"$ref": "./deployment.yaml"}}}
  }
})");

// A valid instance of `kApplication` holding just the four required members; the optional "status"
// is left out so that tests can add their own. Each call parses a new value, so a caller may edit
// it freely.
json Document() {
  return json::parse(
      R"({"apiVersion": "v", "kind": "Application", "metadata": {"id": "a"}, "entity": {"name": "n"}})");
}

// Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a function
// that returns a `Schema`. The streamed `s.error()` is evaluated only when the expectation fails.
Schema MustCompile(Compiler& c, std::string_view uri) {
  auto s = c.Compile(uri);
  EXPECT_TRUE(s.has_value()) << s.error().Message();
  return *s;
}

// The compiler dies on return, while the returned `Schema` goes on working because it shares
// ownership of its compiled program. The resource is added under a ".json" name on purpose: its
// "$id" renames it to ".yaml", which is what the expected locations show.
Schema ApplicationSchema() {
  Compiler c;
  EXPECT_TRUE(c.AddResource("schemas/application.json", kApplication));
  return MustCompile(c, "schemas/application.json");
}

// `st` must hold an error, so callers check that first. The reference points into that error: keep
// the `Status` alive for as long as the tree is read.
const ValidationError& Tree(const Status& st) {
  const ValidationError* tree = As<ValidationError>(st.error());
  EXPECT_NE(tree, nullptr);
  return *tree;
}

// "./application.yaml" replaces the last segment of "schemas/application.json", giving
// "schemas/application.yaml"; the '#' stands for the root of that resource.
TEST(JsonSchema, RelativeIdNamesTheSchemaLocation) {
  Schema s = ApplicationSchema();
  EXPECT_EQ(s.Location(), "schemas/application.yaml#");
  EXPECT_TRUE(s.Validate(Document()));
}

// Each row breaks one rule of a valid document, so the first leaf is known and the whole line of
// text can be compared.
TEST(JsonSchema, OneLineTextNamesTheFirstLeaf) {
  struct Case {
    const char* name;
    std::function<void(json&)> edit;
    const char* text;
  };
  // Several missing names share one message instead of giving one error each. In the last row only
  // "type" reports: "properties" and "required" apply to objects alone and say nothing about an
  // array.
  const Case cases[] = {
      {"missing required", [](json& d) { d["entity"].erase("name"); },
       "validation failed at /entity (schemas/application.yaml#/properties/entity/required): "
       "missing properties \"name\""},
      {"empty status", [](json& d) { d["status"] = json::object(); },
       "validation failed at /status (schemas/application.yaml#/properties/status/required): "
       "missing properties \"created_at\", \"created_by\""},
      {"wrong type", [](json& d) { d["metadata"]["id"] = 5; },
       "validation failed at /metadata/id "
       "(schemas/application.yaml#/properties/metadata/properties/id/type): "
       "wanted type string, found integer"},
      {"root", [](json& d) { d.erase("kind"); },
       "validation failed at / (schemas/application.yaml#/required): missing properties \"kind\""},
      {"not an object", [](json& d) { d = json::array(); },
       "validation failed at / (schemas/application.yaml#/type): wanted type object, found array"},
  };
  Schema s = ApplicationSchema();
  for (const Case& c : cases) {
    // A new document for each row keeps one row's edit from leaking into the next.
    json doc = Document();
    c.edit(doc);
    Status st = s.Validate(doc);
    ASSERT_FALSE(st.has_value()) << c.name;
    EXPECT_EQ(st.error().Message(), c.text) << c.name;
  }
}

TEST(JsonSchema, ErrorTreeCarriesEveryLocation) {
  Schema s = ApplicationSchema();
  json doc = Document();
  doc["entity"].erase("name");
  // "created_by" is present and right, so "required" passes for the status and the integer in
  // "created_at" is its only failure.
  doc["status"] = {{"created_at", 1}, {"created_by", "me"}};
  Status st = s.Validate(doc);
  ASSERT_FALSE(st.has_value());
  const ValidationError& top = Tree(st);
  EXPECT_EQ(top.instance_location, "");
  EXPECT_EQ(top.absolute_keyword_location(), "schemas/application.yaml#");
  // Both failures lie below the root's "properties" keyword, so they are grouped under one cause.
  // The root itself stands for the whole schema and has no keyword in its location.
  ASSERT_EQ(top.causes.size(), 1u);
  EXPECT_EQ(top.causes[0].keyword_location(), "/properties");

  // `Leaves` skips the grouping nodes and goes depth first, so "entity" comes before "status"
  // here.
  auto leaves = top.Leaves();
  ASSERT_EQ(leaves.size(), 2u);
  EXPECT_EQ(leaves[0]->instance_location, "/entity");
  EXPECT_EQ(leaves[0]->keyword_location(), "/properties/entity/required");
  EXPECT_EQ(leaves[0]->message, "missing properties \"name\"");
  EXPECT_EQ(leaves[1]->instance_location, "/status/created_at");
  EXPECT_EQ(leaves[1]->keyword_location(), "/properties/status/properties/created_at/type");
  EXPECT_EQ(leaves[1]->absolute_keyword_location(),
            "schemas/application.yaml#/properties/status/properties/created_at/type");
  EXPECT_EQ(leaves[1]->message, "wanted type string, found integer");
}

// "yesterday" is no date-time, yet the document passes: "format" does not assert anything, which
// is the default behavior in draft 2020-12.
TEST(JsonSchema, FormatIsAnAnnotation) {
  Schema s = ApplicationSchema();
  json doc = Document();
  doc["status"] = {{"created_at", "yesterday"}, {"created_by", "me"}};
  EXPECT_TRUE(s.Validate(doc));
}

TEST(JsonSchema, ReferenceIntoAnotherResource) {
  Compiler c;
  // The referring schema is added before the one it refers to. This works because references need
  // their target only when `Compile` runs, not when a resource is added.
  ASSERT_TRUE(c.AddResource("schemas/environment.json", kEnvironment));
  ASSERT_TRUE(c.AddResource("schemas/deployment.yaml", kDeployment));
  Schema s = MustCompile(c, "schemas/environment.json");

  // An empty "metadata" is enough, since the deployment schema asks only for its presence, and its
  // own "status" is optional.
  json ok = {{"status", {{"last_deploy", {{"metadata", json::object()}}}}}};
  EXPECT_TRUE(s.Validate(ok));

  // The inner "status" object has its "status" member but lacks "from_id", so the failure arises
  // inside the referenced resource.
  json bad = {{"status", {{"last_deploy", {{"metadata", json::object()}, {"status", {{"status", "ok"}}}}}}}};
  Status st = s.Validate(bad);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(),
            "validation failed at /status/last_deploy/status "
            "(schemas/deployment.yaml#/properties/status/required): missing properties \"from_id\"");
  // The two kinds of location part at a reference: this one records the route taken, "$ref"
  // included, while the absolute one in the message starts afresh at the resource that holds the
  // keyword.
  const ValidationError& leaf = Tree(st).FirstLeaf();
  EXPECT_EQ(leaf.keyword_location(),
            "/properties/status/properties/last_deploy/$ref/properties/status/required");
}

// The locations are spelled out when read, from the compiled schema that the
// error keeps: they must come out right however deep the references go, and
// after the compiler and the schema are gone.
TEST(JsonSchema, LocationsThroughReferenceChainsOutliveTheSchema) {
  // For depth 1 the root refers to d0, d0 to d1, and d1 wants a string. The route is then
  // "/$ref/$ref/type", while the keyword itself sits at "chain.json#/$defs/d1/type". The extra
  // "/$ref" in the starting value is the root's own reference.
  for (int depth : {1, 2, 3, 5}) {
    json schema = {{"$ref", "#/$defs/d0"}, {"$defs", json::object()}};
    std::string keyword_location = "/$ref";
    for (int i = 0; i < depth; ++i) {
      schema["$defs"]["d" + std::to_string(i)] = {{"$ref", "#/$defs/d" + std::to_string(i + 1)}};
      keyword_location += "/$ref";
    }
    schema["$defs"]["d" + std::to_string(depth)] = {{"type", "string"}};
    // Declared outside the block so that it outlives the compiler. The `Schema` is a temporary and
    // is gone even sooner, at the end of the statement that validates.
    Status st = Ok();
    {
      Compiler c;
      EXPECT_TRUE(c.AddResource("chain.json", schema));
      st = MustCompile(c, "chain.json").Validate(json(1));
    }
    ASSERT_FALSE(st.has_value()) << depth;
    const ValidationError& top = Tree(st);
    EXPECT_EQ(top.keyword_location(), "") << depth;
    EXPECT_EQ(top.absolute_keyword_location(), "chain.json#") << depth;
    const ValidationError& leaf = top.FirstLeaf();
    EXPECT_EQ(leaf.keyword_location(), keyword_location + "/type") << depth;
    EXPECT_EQ(leaf.absolute_keyword_location(), "chain.json#/$defs/d" + std::to_string(depth) + "/type")
        << depth;
  }
}

TEST(JsonSchema, LeafMessages) {
  struct Case {
    const char* schema;
    const char* instance;
    const char* location;
    const char* message;
  };
  // Some rows rest on details. "more" precedes "other" because `nlohmann::json` keeps object keys
  // sorted. "é" is two bytes but counts as one character. 1 and 1.0 compare equal, so items 0 and
  // 2 clash. "prefixItems" covers one item, which leaves the second to the "items" that refuses
  // it. A schema that is just `false` has no keyword, so its location ends at '#'.
  const Case cases[] = {
      {R"({"type": ["object", "string"]})", "[1]", "#/type", "wanted type object or string, found array"},
      {R"({"properties": {"d": {"properties": {"values": {"type": "object"}}, "additionalProperties": false}}})",
       R"({"d": {"values": {}, "other": 1, "more": 2}})", "#/properties/d/additionalProperties",
       "additional properties \"more\", \"other\" not allowed"},
      {R"({"const": "ScoreDeployConfig"})", R"("Other")", "#/const",
       "value \"Other\" not allowed, wanted \"ScoreDeployConfig\""},
      {R"({"enum": ["a", "b"]})", R"("c")", "#/enum", "value \"c\" not allowed, wanted one of \"a\", \"b\""},
      {R"({"pattern": "^[a-z]+$"})", R"("ABC")", "#/pattern",
       "\"ABC\" does not match the pattern \"^[a-z]+$\""},
      {R"({"minLength": 2})", R"("é")", "#/minLength", "text has 1 characters, but at least 2 are required"},
      {R"({"maxItems": 1})", "[1, 2]", "#/maxItems", "array has 2 items, but at most 1 are allowed"},
      {R"({"minProperties": 1})", "{}", "#/minProperties",
       "object has 0 properties, but at least 1 are required"},
      {R"({"maximum": 10})", "11", "#/maximum", "11 is greater than the maximum 10"},
      {R"({"exclusiveMinimum": 0})", "0", "#/exclusiveMinimum", "0 is not greater than 0"},
      {R"({"multipleOf": 2})", "7", "#/multipleOf", "7 is not a multiple of 2"},
      {R"({"uniqueItems": true})", "[1, 2, 1.0]", "#/uniqueItems", "items 0 and 2 are equal"},
      {R"({"contains": {"type": "string"}})", "[1]", "#/contains", "no item matches the \"contains\" schema"},
      {R"({"not": {"type": "string"}})", R"("x")", "#/not", "value must not match the schema"},
      {R"({"oneOf": [{"type": "string"}, {"minLength": 1}]})", R"("x")", "#/oneOf",
       "value matches alternatives 0 and 1, but only one is allowed"},
      {R"({"dependentRequired": {"a": ["b"]}})", R"({"a": 1})", "#/dependentRequired",
       "property \"a\" requires missing properties \"b\""},
      {R"({"prefixItems": [true], "items": false})", "[1, 2]", "#/items",
       "array has 2 items, but only 1 are allowed"},
      {R"({"unevaluatedProperties": false, "properties": {"a": true}})", R"({"a": 1, "b": 2})",
       "#/unevaluatedProperties", "unevaluated properties \"b\" not allowed"},
      {"false", "1", "#", "no value is allowed here"},
  };
  for (const Case& c : cases) {
    // A compiler per row keeps the schemas apart, as all are added under the same empty URI. With
    // no "$id" either, the expected locations begin directly with '#'.
    Compiler compiler;
    auto s = compiler.Compile("", json::parse(c.schema));
    ASSERT_TRUE(s.has_value()) << c.schema << ": " << s.error().Message();
    Status st = s->Validate(json::parse(c.instance));
    ASSERT_FALSE(st.has_value()) << c.schema;
    const ValidationError& leaf = Tree(st).FirstLeaf();
    EXPECT_EQ(leaf.absolute_keyword_location(), c.location) << c.schema;
    EXPECT_EQ(leaf.message, c.message) << c.schema;
  }
}

// An alternative that passes settles anyOf/oneOf: the tree then holds only
// the other failures; when none passes, every branch gives its causes.
TEST(JsonSchema, AlternativesGiveCausesOnlyWhenNonePasses) {
  struct Case {
    const char* instance;
    std::vector<std::string> leaves;  // keyword location: message
  };
  // For 3 the integer branch passes, so only "minimum" remains (3 < 5). For `true` both branches
  // fail, and "minimum" is silent because it applies to numbers only. In the last row "id"
  // satisfies exactly one branch of "oneOf" and "abc" passes as a string, which leaves the extra
  // "x".
  const Case cases[] = {
      {R"({"a": 3})", {"/properties/a/minimum: 3 is less than the minimum 5"}},
      {R"({"a": true})",
       {"/properties/a/anyOf/0/$ref/type: wanted type string, found boolean",
        "/properties/a/anyOf/1/$ref/type: wanted type integer, found boolean"}},
      {R"({"b": {}})",
       {"/properties/b/oneOf/0/required: missing properties \"name\"",
        "/properties/b/oneOf/1/$ref/required: missing properties \"id\""}},
      {R"({"b": {"id": 1, "x": 1}, "a": "abc"})",
       {"/properties/b/additionalProperties: additional properties \"x\" not allowed"}},
  };
  Compiler c;
  auto s = c.Compile("", json::parse(R"({
    "$defs": {"s": {"type": "string"}, "n": {"type": "integer"}, "id": {"required": ["id"]}},
    "properties": {
      "a": {"anyOf": [{"$ref": "#/$defs/s"}, {"$ref": "#/$defs/n"}], "minimum": 5},
      "b": {"oneOf": [{"required": ["name"]}, {"$ref": "#/$defs/id"}],
            "properties": {"id": true, "name": true}, "additionalProperties": false}
    }
  })"));
  ASSERT_TRUE(s.has_value()) << s.error().Message();
  for (const Case& k : cases) {
    Status st = s->Validate(json::parse(k.instance));
    ASSERT_FALSE(st.has_value()) << k.instance;
    std::vector<std::string> leaves;
    for (const ValidationError* e : Tree(st).Leaves())
      leaves.push_back(e->keyword_location() + ": " + e->message);
    // Comparing the whole list also catches surplus leaves, such as the failed branch of an
    // "anyOf" that another branch settled.
    EXPECT_EQ(leaves, k.leaves) << k.instance;
  }
}

// The texts of an error live in storage that its tree shares: a copy of a
// cause must keep them readable once the tree and the schema are gone.
TEST(JsonSchema, CopiedCauseOutlivesItsTree) {
  // Lives outside the block so that the copy remains after the document, the status and the schema
  // have been destroyed.
  std::optional<ValidationError> copy;
  {
    json doc = Document();
    doc["status"] = {{"created_at", 5}, {"created_by", "me"}};
    Status st = ApplicationSchema().Validate(doc);
    ASSERT_FALSE(st.has_value());
    // The first step goes to the root's "/properties" node, the second to
    // "/properties/status/properties". Inside a tree only the root owns the shared storage, so
    // this works only because copying a node makes the copy an owner too.
    copy = Tree(st).causes.at(0).causes.at(0);
  }
  EXPECT_EQ(copy->instance_location, "/status");
  EXPECT_EQ(copy->message, "property \"created_at\" does not match its schema");
  EXPECT_EQ(copy->keyword_location(), "/properties/status/properties");
  ASSERT_EQ(copy->causes.size(), 1u);
  const ValidationError leaf = copy->causes[0];
  // Destroys the first copy, so `leaf` alone must now keep the texts and the compiled program
  // alive. It was itself copied from a nested node that was not the root of its tree.
  copy.reset();
  EXPECT_EQ(leaf.instance_location, "/status/created_at");
  EXPECT_EQ(leaf.message, "wanted type string, found integer");
  EXPECT_EQ(leaf.keyword_location(), "/properties/status/properties/created_at/type");
  EXPECT_EQ(leaf.absolute_keyword_location(),
            "schemas/application.yaml#/properties/status/properties/created_at/type");
}

// Messages spell the common values themselves: they must read as the
// serializer writes them.
TEST(JsonSchema, ValueTextsReadAsSerialized) {
  // Covers escapes, text beyond ASCII, strings long enough to be shortened, and numbers at the
  // edges: 18446744073709551615 is the largest unsigned 64-bit value and does not fit a signed
  // one.
  const json values[] = {"plain",
                         "with \"quote\"",
                         "tab\there",
                         "é",
                         std::string(100, 'x'),
                         std::string(60, 'x') + "é" + std::string(30, 'y'),
                         -5,
                         0,
                         json(uint64_t{18446744073709551615u}),
                         1.5,
                         true,
                         nullptr,
                         json::array({1, "a"})};
  for (const json& v : values) {
    // The reference text is the compact form with no indentation, with "é" left unescaped, and
    // with invalid UTF-8 replaced instead of throwing.
    std::string text = v.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > 80) {
      // The limit is 80 bytes, not characters. A string of 100 'x' serializes to 102 bytes with
      // its quotes, so the opening quote and 79 'x' remain, followed by "...". The loop below
      // steps back over UTF-8 continuation bytes (10xxxxxx) so that no character is split.
      size_t cut = 80;
      while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
      text = text.substr(0, cut) + "...";
    }
    EXPECT_EQ(internal::ValueText(v), text) << v.dump();
  }
}

// "required" and "propertyNames" are checked in the same walk over the
// members as the properties; their errors still come first, in their place.
TEST(JsonSchema, ChecksOfOneWalkReportInTheirOrder) {
  Compiler c;
  // The order of the keywords in this text is lost in parsing, because `nlohmann::json` sorts
  // keys. The expected order of errors therefore comes from the validator.
  auto s = c.Compile("", json::parse(R"({
    "propertyNames": {"maxLength": 3},
    "required": ["a", "b"],
    "dependentRequired": {"a": ["zz"]},
    "minProperties": 5,
    "properties": {"a": {"type": "string"}, "b": true},
    "additionalProperties": {"type": "integer"}
  })"));
  ASSERT_TRUE(s.has_value()) << s.error().Message();
  // Expected for {"a": 1, "long": "x"}: it breaks all six rules at once, "long" twice, with its
  // four-letter name and with its value.
  const std::vector<std::string> all_fail = {
      "/propertyNames/maxLength: text has 4 characters, but at most 3 are allowed",
      "/required: missing properties \"b\"",
      "/dependentRequired: property \"a\" requires missing properties \"zz\"",
      "/minProperties: object has 2 properties, but at least 5 are required",
      "/properties/a/type: wanted type string, found integer",
      "/additionalProperties/type: wanted type integer, found string",
  };
  // Expected for {"a": 1, "c": 2}: "c" is short enough and an integer, so the name check and
  // "additionalProperties" drop out while the other four stay in the same order.
  const std::vector<std::string> names_pass = {
      "/required: missing properties \"b\"",
      "/dependentRequired: property \"a\" requires missing properties \"zz\"",
      "/minProperties: object has 2 properties, but at least 5 are required",
      "/properties/a/type: wanted type string, found integer",
  };
  // The third instance has five members, includes "b" and gives "a" a string, so only the "zz"
  // that "a" demands is missing.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {R"({"a": 1, "long": "x"})", all_fail},
      {R"({"a": 1, "c": 2})", names_pass},
      {R"({"a": "x", "b": 1, "c": 2, "d": 3, "e": 4})",
       {"/dependentRequired: property \"a\" requires missing properties \"zz\""}},
  };
  for (const auto& [instance, want] : cases) {
    Status st = s->Validate(json::parse(instance));
    ASSERT_FALSE(st.has_value()) << instance;
    std::vector<std::string> leaves;
    for (const ValidationError* e : Tree(st).Leaves())
      leaves.push_back(e->keyword_location() + ": " + e->message);
    EXPECT_EQ(leaves, want) << instance;
  }
}

// Behind a reference, a failed yes/no check comes before the collecting
// pass, which must still find every failure: those ahead of where the check
// stopped, at it and after it, at every depth.
TEST(JsonSchema, EveryFailureBehindAReferenceIsReported) {
  Compiler c;
  auto s = c.Compile("", json::parse(R"({
    "$defs": {
      "item": {"properties": {"a": {"type": "string"}, "b": {"type": "string"}, "c": {"$ref": "#/$defs/inner"}},
               "required": ["a"], "additionalProperties": false},
      "inner": {"properties": {"x": {"type": "integer"}, "y": {"type": "integer"}},
                "additionalProperties": {"$ref": "#/$defs/inner"}}
    },
    "additionalProperties": {"$ref": "#/$defs/item"}
  })"));
  ASSERT_TRUE(s.has_value()) << s.error().Message();
  // In the first row "b" fails first, yet the failures inside "c", two levels down in "z", and the
  // refused "d" must all follow. In the second, "k0" and the nested "w" pass and must add nothing
  // between the failures around them. In the third, a valid "k1" comes before the failing "k2".
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {R"({"k1": {"a": "ok", "b": 1, "c": {"x": "bad", "y": 2, "z": {"y": "deep"}}, "d": 1}})",
       {"/k1/b: wanted type string, found integer", "/k1/c/x: wanted type integer, found string",
        "/k1/c/z/y: wanted type integer, found string", "/k1: additional properties \"d\" not allowed"}},
      {R"({"k0": {"a": "ok"}, "k1": {"c": {"w": {"x": 1}, "y": "bad"}}, "k2": {"a": "ok", "c": {"z": {"x": "no"}}}})",
       {"/k1: missing properties \"a\"", "/k1/c/y: wanted type integer, found string",
        "/k2/c/z/x: wanted type integer, found string"}},
      {R"({"k1": {"a": "ok", "b": "ok"}, "k2": {"a": 2}})", {"/k2/a: wanted type string, found integer"}},
  };
  for (const auto& [instance, want] : cases) {
    Status st = s->Validate(json::parse(instance));
    ASSERT_FALSE(st.has_value()) << instance;
    std::vector<std::string> leaves;
    for (const ValidationError* e : Tree(st).Leaves())
      leaves.push_back(e->instance_location + ": " + std::string(e->message));
    EXPECT_EQ(leaves, want) << instance;
  }
}

// "propertyNames" validates the name itself, here "toolong" with 7 characters against a maximum of
// 3. The error points at the member with that name and not at the object around it.
TEST(JsonSchema, PropertyNameFailuresPointAtTheMember) {
  Compiler c;
  auto s = c.Compile("", json::parse(R"({"propertyNames": {"maxLength": 3}})"));
  ASSERT_TRUE(s.has_value());
  Status st = s->Validate(json::parse(R"({"ok": 1, "toolong": 2})"));
  ASSERT_FALSE(st.has_value());
  const ValidationError& leaf = Tree(st).FirstLeaf();
  EXPECT_EQ(leaf.instance_location, "/toolong");
  EXPECT_EQ(leaf.keyword_location(), "/propertyNames/maxLength");
}

TEST(JsonSchema, RelativeIdWithoutBase) {
  // The extension-file schema: 2019-09, no retrieval location of its own.
  const json schema = json::parse(R"({
    "$schema": "https://json-schema.org/draft/2019-09/schema",
    "$id": "/schemas/tarvex-extension.schema.json",
    "type": "object",
    "properties": {"apiVersion": {"type": "string"}, "profile": {"type": "string"}, "spec": {"type": "object"}},
    "required": ["apiVersion", "profile"],
    "additionalProperties": false
  })");
  // With the empty URI as base there is nothing to resolve against, so the "$id" path is kept as
  // written and only '#' is added.
  Compiler c;
  auto s = c.Compile("", schema);
  ASSERT_TRUE(s.has_value()) << s.error().Message();
  EXPECT_EQ(s->Location(), "/schemas/tarvex-extension.schema.json#");
  Status st = s->Validate(json::parse(R"({"apiVersion": "x", "deploy": {}})"));
  ASSERT_FALSE(st.has_value());
  auto leaves = Tree(st).Leaves();
  // A missing member and a surplus one are both errors of the object that holds them, so both
  // leaves belong to the root. Its location is the empty pointer, which `DisplayLocation` shows as
  // "/".
  ASSERT_EQ(leaves.size(), 2u);
  EXPECT_EQ(DisplayLocation(leaves[0]->instance_location), "/");
  EXPECT_EQ(leaves[0]->message, "missing properties \"profile\"");
  EXPECT_EQ(leaves[1]->message, "additional properties \"deploy\" not allowed");
}

TEST(JsonSchema, CompileErrors) {
  struct Case {
    const char* schema;
    const char* want;
  };
  // The web and file references fail alike because only added or embedded resources can be
  // reached. The two patterns use a lookahead and a back-reference, which are refused when the
  // schema is compiled and not when a text is matched. In the second, JSON turns the doubled
  // backslash into one, giving (a)\1.
  const Case cases[] = {
      {R"({"$ref": "http://example.com/other.json"})",
       "reference to \"http://example.com/other.json\", which is not a known schema resource"},
      {R"({"$ref": "file:///etc/passwd"})",
       "reference to \"file:///etc/passwd\", which is not a known schema resource"},
      {R"({"$ref": "#/$defs/missing"})", "reference \"#/$defs/missing\" points to nothing"},
      {R"({"$ref": "#nowhere"})", "no anchor \"nowhere\""},
      {R"({"pattern": "(?=a)b"})", "invalid schema at #/pattern: invalid pattern"},
      {R"({"patternProperties": {"(a)\\1": true}})",
       "invalid schema at #/patternProperties: invalid pattern"},
      {R"({"type": "text"})", "invalid schema at #/type"},
      {R"({"minLength": -1})", "invalid schema at #/minLength: wanted a non-negative integer"},
      {R"({"multipleOf": 0})", "invalid schema at #/multipleOf"},
      {R"({"properties": {"a": 5}})", "invalid schema at #/properties/a: wanted an object or a boolean"},
      {R"({"$schema": "http://example.com/meta"})", "unknown meta-schema \"http://example.com/meta\""},
  };
  for (const Case& c : cases) {
    Compiler compiler;
    auto s = compiler.Compile("", json::parse(c.schema));
    ASSERT_FALSE(s.has_value()) << c.schema;
    EXPECT_THAT(s.error().Message(), HasSubstr(c.want)) << c.schema;
  }
}

// The first compile fails because "b.json" is unknown. Once it is added, the same compiler must
// succeed, so a failed attempt may leave nothing behind that spoils the next. The references run
// from "a.json" to "b.json" and back to "x" in "a.json", so in the end only strings pass.
TEST(JsonSchema, FailedCompileLeavesTheCompilerUsable) {
  Compiler c;
  ASSERT_TRUE(
      c.AddResource("a.json", json::parse(R"({"$defs": {"x": {"type": "string"}}, "$ref": "b.json"})")));
  EXPECT_FALSE(c.Compile("a.json").has_value());
  ASSERT_TRUE(c.AddResource("b.json", json::parse(R"({"$ref": "a.json#/$defs/x"})")));
  auto s = c.Compile("a.json");
  ASSERT_TRUE(s.has_value()) << s.error().Message();
  EXPECT_TRUE(s->IsValid("x"));
  EXPECT_FALSE(s->IsValid(1));
}

TEST(JsonSchema, MetaSchemasAreEmbedded) {
  Compiler c;
  auto s = c.Compile("", json::parse(R"({"$ref": "https://json-schema.org/draft/2020-12/schema"})"));
  ASSERT_TRUE(s.has_value()) << s.error().Message();
  EXPECT_TRUE(s->IsValid(kApplication));
  // The fault sits inside a nested property schema, so it is found only if the meta-schema applies
  // itself again at each level.
  EXPECT_FALSE(s->IsValid(json::parse(R"({"properties": {"a": {"minLength": -1}}})")));
  // Compiled directly by its URI, with no `AddResource` before it. In the document below, the bad
  // "type" lies within an array under "items", so this draft too must recurse to reject it.
  auto old = c.Compile("https://json-schema.org/draft/2019-09/schema");
  ASSERT_TRUE(old.has_value()) << old.error().Message();
  EXPECT_FALSE(old->IsValid(json::parse(R"({"items": [{"type": 1}]})")));
}

TEST(JsonSchema, EvaluationDepthIsBounded) {
  Compiler c;
  // The schema refers to itself without moving on in the instance. That is legal to compile, so
  // the depth limit has to stop it during validation.
  auto loop = c.Compile("loop.json", json::parse(R"({"$ref": "#"})"));
  ASSERT_TRUE(loop.has_value());
  Status st = loop->Validate(1);
  ASSERT_FALSE(st.has_value());
  EXPECT_THAT(st.error().Message(), HasSubstr("nested too deeply"));

  // The schema accepts arrays nested to any depth, so the negative verdict here comes from the
  // limit alone and not from a rule the document breaks.
  json deep = json::array();
  for (int i = 0; i < 2000; ++i) deep = json::array({std::move(deep)});
  auto nested = c.Compile("nested.json", json::parse(R"({"items": {"$ref": "#"}})"));
  ASSERT_TRUE(nested.has_value());
  EXPECT_FALSE(nested->IsValid(deep));

  // Here the schema is what nests too deeply, 1000 "not" around `true`, and it is refused at
  // compile time, before any instance is seen.
  json schema = true;
  for (int i = 0; i < 1000; ++i) schema = {{"not", std::move(schema)}};
  auto too_deep = c.Compile("deep.json", schema);
  ASSERT_FALSE(too_deep.has_value());
  EXPECT_THAT(too_deep.error().Message(), HasSubstr("nested more than"));
}

// Counts the node itself and everything below it, so a lone leaf gives 1.
size_t CountErrors(const ValidationError& e) {
  size_t n = 1;
  for (const ValidationError& c : e.causes) n += CountErrors(c);
  return n;
}

// Alternatives that refer back to themselves, or share subschemas level after
// level, cost work that grows exponentially: the errors kept and the steps
// taken are bounded, and both checks give the same verdict.
TEST(JsonSchema, WorkAndErrorsAreBounded) {
  Compiler c;
  json shared = {{"$defs", json::object()}, {"$ref", "#/$defs/d0"}};
  for (int i = 0; i < 40; ++i) {
    std::string next = "#/$defs/d" + std::to_string(i + 1);
    // Each inner pair of braces builds one {"$ref": next} object, and the two form the "anyOf"
    // array. Two references at each of 40 levels make 2^40 routes to d40, although the schema has
    // only 41 definitions.
    shared["$defs"]["d" + std::to_string(i)] = {{"anyOf", {{{"$ref", next}}, {{"$ref", next}}}}};
  }
  shared["$defs"]["d40"] = {{"type", "string"}};
  auto exponential = c.Compile("shared.json", shared);
  ASSERT_TRUE(exponential.has_value());
  EXPECT_FALSE(exponential->IsValid(1));
  Status st = exponential->Validate(1);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(),
            "validation failed: the schema shared.json# takes more than 2000000 steps for this document");
  // The same schema accepts a string within the limit: an alternative that passes settles its
  // level, so the second reference need not be followed.
  EXPECT_TRUE(exponential->Validate("s").has_value());

  // Each level refers to itself once more for every member of the instance.
  auto looping = c.Compile("looping.json", json::parse(R"({
    "$defs": {"n": {"type": "object", "properties": {"a": {"$ref": "#/$defs/n"}},
                    "anyOf": [{"$ref": "#/$defs/n"}, {"type": "array"}]}},
    "anyOf": [{"$ref": "#/$defs/n"}, {"type": "array"}],
    "unevaluatedProperties": false})"));
  ASSERT_TRUE(looping.has_value());
  // Every object here fails: the "array" alternative does not fit, and the other one leads back to
  // the same definition without consuming anything.
  json instance = json::parse(R"({"a": {"a": {}}})");
  EXPECT_FALSE(looping->IsValid(instance));
  st = looping->Validate(instance);
  ASSERT_FALSE(st.has_value());
  const ValidationError* tree = As<ValidationError>(st.error());
  ASSERT_NE(tree, nullptr);
  // The bound is twice the limit on kept errors, so the test demands that the tree stays limited
  // without fixing its exact size.
  EXPECT_LT(CountErrors(*tree), 2 * internal::kMaxErrors);
}

// In draft-07 the keywords next to a "$ref" are ignored. "long text" has 9 characters and would
// break "maxLength" 1 if that still counted; the referenced "type" does apply, so the number is
// refused.
TEST(JsonSchema, Draft7DocumentsRefOverridesSiblings) {
  Compiler c;
  auto s = c.Compile("", json::parse(R"({"$schema": "http://json-schema.org/draft-07/schema#",
      "definitions": {"s": {"type": "string"}}, "$ref": "#/definitions/s", "maxLength": 1})"));
  ASSERT_TRUE(s.has_value()) << s.error().Message();
  EXPECT_TRUE(s->IsValid("long text"));
  EXPECT_FALSE(s->IsValid(1));
}

}  // namespace
}  // namespace base::jsonschema
