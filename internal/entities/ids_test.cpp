/*
 * Pins how the entity kinds turn a JSON document into a full ID path, an own ID, an ID check and a
 * table row, and how IDs are read out of a path again. Doc builds the records: it lays the few
 * fields a case cares about over MinimalDocument and decodes the result, so the decoder runs here
 * too. The case tables hold records behind EntityPtr, which lets one loop drive different kinds
 * through the virtual interface. The SetFullID cases start from default-constructed records
 * instead.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/timefmt/rfc3339.hpp"
#include "internal/entities/entities.hpp"
#include "internal/entities/test_util.hpp"

namespace tvx::entities {
namespace {

using testing::Decoded;
using Strings = std::vector<std::string>;

// The smallest document of each kind that decodes: what a test gives is
// merged over it.
nlohmann::json MinimalDocument(std::string_view kind) {
  // Empty texts are enough because the decoder asks only that a required key is there, not what it
  // holds. Optional IDs such as orgId are left out, so they are absent unless a case gives them. A
  // required field added to a record needs its key here as well, or the Doc calls for that kind no
  // longer decode.
  static const nlohmann::json kMinimal = nlohmann::json::parse(R"({
    "Organization": {"metadata": {"id": ""}, "entity": {"name": ""}},
    "Application": {"metadata": {"id": ""}, "entity": {"name": ""}},
    "Environment": {"metadata": {"id": ""}, "entity": {"name": "", "type": ""}},
    "EnvironmentType": {"metadata": {"id": ""}, "entity": {"description": ""}},
    "Delta": {"metadata": {}, "entity": {}},
    "Set": {"metadata": {"id": ""}, "entity": {}},
    "Deployment": {"metadata": {}, "entity": {}},
    "DeploymentError": {"metadata": {"app_id": "", "deploy_id": "", "env_id": "", "org_id": ""}, "entity": {}},
    "Value": {"metadata": {"key": ""}, "entity": {"description": ""}},
    "ResourceAccount": {"metadata": {"id": ""}, "entity": {"name": "", "type": ""}},
    "ResourceDefinition": {"metadata": {"id": ""}, "entity": {"driver_type": "", "name": "", "type": ""}},
    "ResourceDriver": {"metadata": {"id": ""}, "entity": {"account_types": [], "inputs_schema": {}, "type": ""}},
    "ResourceType": {"metadata": {"type": ""},
                     "entity": {"category": "", "inputs_schema": {}, "name": "", "outputs_schema": {}, "use": ""}},
    "ActiveResource": {"metadata": {"res_id": "", "type": ""}, "entity": {}},
    "ArtefactVersion": {"metadata": {}, "entity": {"name": "", "type": ""}}
  })");
  // Copies the entry, so the keys set below and the later merge leave the shared static table as
  // it was. at() throws for a kind without an entry.
  nlohmann::json doc = kMinimal.at(std::string(kind));
  doc["apiVersion"] = "v";
  doc["kind"] = kind;
  return doc;
}

// A record of kind T read from `json` merged over the minimal document.
template <class T>
EntityPtr Doc(std::string_view json) {
  nlohmann::json doc = MinimalDocument(T::kJsonTypeName);
  // A merge patch goes key by key through nested objects: {"metadata":{"id":"acme"}} sets that ID
  // and leaves entity.name as "". A null would delete the key, and a list would replace the old
  // list whole.
  doc.merge_patch(nlohmann::json::parse(json));
  return std::make_shared<T>(Decoded<T>(doc.dump()));
}

struct IdCase {
  std::string name;
  EntityPtr entity;
  std::string full_id;
  std::string id;
};

// Keeps an absent ID apart from an empty one: without orgId the application path starts /orgs/-,
// with orgId "" it starts /orgs//. An own ID need not be the last path segment: an active resource
// gives postgres/db, and a deployment error gives its deploy_id while its path goes on to /errors.
// A resource type has an ID but an empty path.
TEST(EntityIds, FullIdAndOwnId) {
  const std::vector<IdCase> cases = {
      {"org", Doc<Organization>(R"({"metadata":{"id":"acme"}})"), "/orgs/acme", "acme"},
      {"app without org", Doc<Application>(R"({"metadata":{"id":"shop"}})"), "/orgs/-/apps/shop", "shop"},
      {"app with empty org", Doc<Application>(R"({"metadata":{"id":"shop","orgId":""}})"), "/orgs//apps/shop",
       "shop"},
      {"env", Doc<Environment>(R"({"metadata":{"id":"dev","orgId":"acme","appId":"shop"}})"),
       "/orgs/acme/apps/shop/envs/dev", "dev"},
      {"env without parents", Doc<Environment>(R"({"metadata":{"id":"dev"}})"), "/orgs/-/apps/-/envs/dev",
       "dev"},
      {"env type", Doc<EnvironmentType>(R"({"metadata":{"id":"staging","orgId":"acme"}})"),
       "/orgs/acme/env-types/staging", "staging"},
      {"delta without id", Doc<Delta>(R"({"metadata":{"orgId":"acme","appId":"shop"}})"),
       "/orgs/acme/apps/shop/deltas/-", ""},
      {"set", Doc<Set>(R"({"metadata":{"id":"s1","appId":"shop"}})"), "/orgs/-/apps/shop/sets/s1", "s1"},
      {"deployment without ids", Doc<Deployment>(R"({"metadata":{}})"), "/orgs/-/apps/-/envs/-/deploys/-",
       ""},
      {"deployment error",
       Doc<DeploymentError>(R"({"metadata":{"org_id":"","app_id":"a","env_id":"e","deploy_id":"d1"}})"),
       "/orgs//apps/a/envs/e/deploys/d1/errors", "d1"},
      {"app-level value", Doc<Value>(R"({"metadata":{"key":"K","orgId":"acme","appId":"shop"}})"),
       "/orgs/acme/apps/shop/values/K", "K"},
      {"env-level value",
       Doc<Value>(R"({"metadata":{"key":"K","orgId":"acme","appId":"shop","envId":"dev"}})"),
       "/orgs/acme/apps/shop/envs/dev/values/K", "K"},
      {"account", Doc<ResourceAccount>(R"({"metadata":{"id":"aws"}})"), "/orgs/-/resources/accounts/aws",
       "aws"},
      {"definition", Doc<ResourceDefinition>(R"({"metadata":{"id":"db","orgId":"acme"}})"),
       "/orgs/acme/resources/defs/db", "db"},
      {"driver", Doc<ResourceDriver>(R"({"metadata":{"id":"tf","orgId":"acme"}})"),
       "/orgs/acme/resources/drivers/tf", "tf"},
      {"resource type", Doc<ResourceType>(R"({"metadata":{"type":"postgres"}})"), "", "postgres"},
      {"active resource", Doc<ActiveResource>(R"({"metadata":{"type":"postgres","res_id":"db"}})"),
       "/orgs/-/apps/-/envs/-/resources/postgres/db", "postgres/db"},
      {"artefact version without id", Doc<ArtefactVersion>(R"({"metadata":{"org_id":"acme"}})"),
       "/orgs/acme/artefact-versions/-", ""},
  };
  for (const IdCase& c : cases) {
    EXPECT_EQ(c.entity->GetFullID(), c.full_id) << c.name;
    EXPECT_EQ(c.entity->GetID(), c.id) << c.name;
  }
}

// The whole message is compared, so a change of wording in a check shows up here.
struct ValidateCase {
  std::string name;
  EntityPtr entity;
  std::string error;  // "" for success
};

// Levels are checked from the organization down, so a record lacking both organization and
// application reports the organization. For an environment only an absent appId is an error, and
// "" passes. A deployment error has its IDs as required texts, and there an empty one is reported
// as missing. An organization's own ID is not checked: "Not Valid" passes.
TEST(EntityIds, ValidateIds) {
  const std::string bad_org =
      "invalid organization ID: '%s'. Please verify the organization ID using the command 'tvxctl get orgs'";
  auto invalid = [&](std::string id) { return base::Sprintf(bad_org, id); };
  const std::vector<ValidateCase> cases = {
      {"no org", Doc<Application>(R"({"metadata":{"id":"a"}})"), "organization id is required"},
      {"empty org is malformed", Doc<Application>(R"({"metadata":{"id":"a","orgId":""}})"), invalid("")},
      {"upper case org", Doc<Application>(R"({"metadata":{"id":"a","orgId":"Acme"}})"), invalid("Acme")},
      {"good org", Doc<Application>(R"({"metadata":{"id":"a","orgId":"acme-1"}})"), ""},
      {"env without app", Doc<Environment>(R"({"metadata":{"id":"e","orgId":"acme"}})"),
       "application id is required"},
      {"env with empty app", Doc<Environment>(R"({"metadata":{"id":"e","orgId":"acme","appId":""}})"), ""},
      {"org checked before app", Doc<Environment>(R"({"metadata":{"id":"e"}})"),
       "organization id is required"},
      {"deployment without env", Doc<Deployment>(R"({"metadata":{"org_id":"acme","app_id":"a"}})"),
       "environment id is required"},
      {"deployment error with empty org",
       Doc<DeploymentError>(R"({"metadata":{"org_id":"","app_id":"a","env_id":"e","deploy_id":"d"}})"),
       "organization id is required"},
      {"deployment error with empty env",
       Doc<DeploymentError>(R"({"metadata":{"org_id":"acme","app_id":"a","env_id":"","deploy_id":"d"}})"),
       "environment id is required"},
      {"app-level value", Doc<Value>(R"({"metadata":{"key":"K","orgId":"acme","appId":"a"}})"), ""},
      {"active resource without env",
       Doc<ActiveResource>(R"({"metadata":{"type":"t","res_id":"r","org_id":"acme","app_id":"a"}})"),
       "environment id is required"},
      {"definition without org", Doc<ResourceDefinition>(R"({"metadata":{"id":"d"}})"),
       "organization id is required"},
      {"organization", Doc<Organization>(R"({"metadata":{"id":"Not Valid"}})"), ""},
      {"resource type", Doc<ResourceType>(R"({"metadata":{"type":"x"}})"), ""},
  };
  for (const ValidateCase& c : cases) {
    base::Status st = c.entity->ValidateIds();
    EXPECT_EQ(st ? "" : st.error().Message(), c.error) << c.name;
  }
}

// nullopt leaves a level as it was, and a given ID replaces what the document had. The arguments
// name parent levels, not the record itself: the application stays shop although "ignored" is
// passed as application ID, and the organization stays acme although "other" is passed.
TEST(EntityIds, SetIdsReplacesGivenLevelsOnly) {
  auto value = Doc<Value>(R"({"metadata":{"key":"K","orgId":"o1","appId":"a1"}})");
  value->SetIds(std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(value->GetFullID(), "/orgs/o1/apps/a1/values/K");
  // A configured environment turns an application-level value into an environment-level one.
  value->SetIds("o2", std::nullopt, "dev");
  EXPECT_EQ(value->GetFullID(), "/orgs/o2/apps/a1/envs/dev/values/K");

  auto app = Doc<Application>(R"({"metadata":{"id":"shop","orgId":"o1"}})");
  app->SetIds("acme", "ignored", "ignored");
  EXPECT_EQ(app->GetFullID(), "/orgs/acme/apps/shop");

  auto org = Doc<Organization>(R"({"metadata":{"id":"acme"}})");
  org->SetIds("other", "a", "e");
  EXPECT_EQ(org->GetFullID(), "/orgs/acme");

  auto type = Doc<ResourceType>(R"({"metadata":{"type":"t"}})");
  type->SetIds("o", "a", "e");
  // A resource type has no ID path, so the path read here must not change its ID from t to x.
  type->SetFullID("/orgs/o/resources/types/x");
  EXPECT_EQ(type->GetFullID(), "");
  EXPECT_EQ(type->GetID(), "t");

  auto errors =
      Doc<DeploymentError>(R"({"metadata":{"org_id":"o","app_id":"a","env_id":"e","deploy_id":"d"}})");
  errors->SetIds("o2", std::nullopt, "e2");
  EXPECT_EQ(errors->GetFullID(), "/orgs/o2/apps/a/envs/e2/deploys/d/errors");
}

// The expected text shows what a missing segment becomes. In a deployment, no deploys segment or
// an empty segment after envs prints as "-". An application's own ID and the IDs of a deployment
// error come out as empty texts instead, as in /orgs/acme/apps/ and /envs//deploys//errors.
TEST(EntityIds, SetFullID) {
  struct Case {
    EntityPtr entity;
    std::string full_id;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {std::make_shared<Deployment>(), "/orgs/acme/apps/shop/envs/dev",
       "/orgs/acme/apps/shop/envs/dev/deploys/-"},
      {std::make_shared<Deployment>(), "/orgs/acme/apps/shop/envs//deploys/d1",
       "/orgs/acme/apps/shop/envs/-/deploys/d1"},
      {std::make_shared<Application>(), "/orgs/acme/apps", "/orgs/acme/apps/"},
      {std::make_shared<ActiveResource>(), "/orgs/acme/apps/shop/envs/dev/resources/postgres/db",
       "/orgs/acme/apps/shop/envs/dev/resources/postgres/db"},
      // The resource ID follows the first segment equal to the type.
      {std::make_shared<ActiveResource>(), "/orgs/acme/apps/shop/envs/dev/resources/apps/db",
       "/orgs/acme/apps/shop/envs/dev/resources/apps/shop"},
      {std::make_shared<Value>(), "/orgs/o/apps/a/envs/e/values/K", "/orgs/o/apps/a/envs/e/values/K"},
      {std::make_shared<DeploymentError>(), "/orgs/o/apps/a", "/orgs/o/apps/a/envs//deploys//errors"},
      {std::make_shared<ArtefactVersion>(), "/orgs/o/artefact-versions/v1", "/orgs/o/artefact-versions/v1"},
  };
  for (const Case& c : cases) {
    // Changes the record in place; the const of the case covers the shared pointer, not what it
    // points to.
    c.entity->SetFullID(c.full_id);
    EXPECT_EQ(c.entity->GetFullID(), c.expected) << c.full_id;
  }
}

TEST(EntityIds, ExtractParam) {
  struct Case {
    std::string path, name, expected;
  };
  // In /orgs/apps/apps/x the first segment equal to apps is the organization's ID, so the answer
  // is the segment after it, apps again, and not x. A name in last place gives an empty text, just
  // like a name that does not occur.
  const std::vector<Case> cases = {
      {"/orgs/acme/apps/shop", "apps", "shop"},
      {"/orgs/acme/apps", "apps", ""},
      {"/orgs/apps/apps/x", "apps", "apps"},
      {"/orgs/O/apps/A/envs/E", "deploys", ""},
      {"orgs/O", "orgs", "O"},
      {"/orgs//apps/a", "orgs", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(extractParam(c.path, c.name), c.expected) << c.path << " " << c.name;
  // Against the segments one by one, for every short path of "/", "a" and "b".
  auto by_segments = [](std::string_view path, std::string_view name) {
    // A second reading of the rule that splits first and compares afterwards. It shares no code
    // with extractParam, which searches the unsplit text, so a slip in the index arithmetic of
    // either shows as a difference.
    std::vector<std::string_view> segments;
    for (size_t start = 0;;) {
      size_t slash = path.find('/', start);
      // Without a further slash the count is npos, which takes the rest. The empty path thus gives
      // one empty segment.
      segments.push_back(path.substr(start, slash == std::string_view::npos ? slash : slash - start));
      if (slash == std::string_view::npos) break;
      start = slash + 1;
    }
    // Stops one short of the end, because the last segment has none after it to return.
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
      if (segments[i] == name) return std::string(segments[i + 1]);
    }
    return std::string();
  };
  std::vector<std::string> paths = {""};
  // Each round appends one character to the paths of the round before, which lie in [begin, end).
  // Seven rounds from the empty path give lengths 0 to 7, so 1 + 3 + 9 + ... + 2187 = 3280 paths.
  for (size_t begin = 0, length = 0; length < 7; ++length) {
    // Taken before the inner loop because paths grows while it runs; with paths.size() as the
    // bound, the loop would reach its own new entries and not end.
    const size_t end = paths.size();
    for (size_t i = begin; i < end; ++i) {
      for (char c : {'/', 'a', 'b'}) paths.push_back(paths[i] + c);
    }
    begin = end;
  }
  for (const std::string& path : paths) {
    // The empty name matches empty segments, ab and aa can also lie inside a longer segment such
    // as aab, and a/ holds a slash, so no segment equals it.
    for (const char* name : {"", "a", "b", "ab", "aa", "a/"}) {
      // ASSERT ends the test at the first difference, where EXPECT could print thousands for one
      // mistake.
      ASSERT_EQ(extractParam(path, name), by_segments(path, name)) << path << " " << name;
    }
  }
  EXPECT_EQ(extractParamPtr("/orgs//apps/a", "orgs"), std::nullopt);
  EXPECT_EQ(extractParamPtr("/orgs/o/apps/a", "orgs"), OptId("o"));
}

// An ID that is itself a path decides by its own segments, while a bare key takes its level from
// the context. So the full application-level path stays at that level although the context names
// envs/dev, and shop/envs/dev/values/K is environment-level under a context with only an
// organization.
TEST(EntityIds, ValueStructureFollowsIdAndContext) {
  const Strings env = {"orgs", "{orgId}", "apps", "{appId}", "envs", "{envId}", "values", "{valueId}"};
  const Strings app = {"orgs", "{orgId}", "apps", "{appId}", "values", "{valueId}"};
  Value v;
  EXPECT_EQ(v.IDStructureWithContext("MY_KEY", "/orgs/acme/apps/shop/envs/dev"), env);
  EXPECT_EQ(v.IDStructureWithContext("/orgs/acme/apps/shop/values/MY_KEY", "/orgs/acme/apps/shop/envs/dev"),
            app);
  EXPECT_EQ(v.IDStructureWithContext("shop/envs/dev/values/K", "/orgs/acme"), env);
  EXPECT_EQ(v.IDStructureWithContext("MY_KEY", "/orgs/acme/apps/shop"), app);
  EXPECT_EQ(v.IDStructure("MY_KEY"), app);
}

// Names and cells belong together by position.
struct RowCase {
  std::string name;
  EntityPtr entity;
  Strings names;
  Strings cells;
};

// An absent value shows as "-" but a present empty one as an empty cell, which is why the comment
// cell differs between the two deployments. A missing is_secret shows as false. Time cells keep
// the document's offset and drop trailing zeros of the fraction, so .250+02:00 ends in .25 +0200
// +0200.
TEST(EntityTable, Rows) {
  const std::vector<RowCase> cases = {
      {"env type shows its id twice",
       Doc<EnvironmentType>(R"({"metadata":{"id":"stg"},"entity":{"description":"d"}})"),
       {"type", "name", "description"},
       {"stg", "stg", "d"}},
      {"definition without account",
       Doc<ResourceDefinition>(
           R"({"metadata":{"id":"db"},"entity":{"type":"postgres","driver_type":"tf","name":"n"}})"),
       {"id", "type", "driver_type", "driver_account"},
       {"db", "postgres", "tf", "-"}},
      {"account never shows its name",
       Doc<ResourceAccount>(R"({"metadata":{"id":"a"},"entity":{"type":"aws","name":"secret name"}})"),
       {"id", "type"},
       {"a", "aws"}},
      {"deployment without status",
       Doc<Deployment>(R"({"metadata":{},"entity":{}})"),
       {"id", "created_at", "created_by", "set_id", "comment"},
       {"-", "-", "-", "-", "-"}},
      {"deployment",
       Doc<Deployment>(R"({"metadata":{"id":"d1"},"entity":{"set_id":"s","comment":""},
           "status":{"created_at":"2024-05-17T09:30:00Z","created_by":"u","export_file":"","export_status":"",
           "from_id":"","status":"","status_changed_at":"2024-05-17T09:30:00Z"}})"),
       {"id", "created_at", "created_by", "set_id", "comment"},
       {"d1", "2024-05-17 09:30:00 +0000 UTC", "u", "s", ""}},
      {"value without is_secret",
       Doc<Value>(
           R"({"metadata":{"key":"K"},"entity":{"description":"d"},"status":{"source":"app","created_at":"2024-05-17T09:30:00Z",
           "updated_at":"2024-05-17T09:30:00Z"}})"),
       {"key", "value", "description", "source", "is secret"},
       {"K", "-", "d", "app", "false"}},
      {"secret value",
       Doc<Value>(R"({"metadata":{"key":"K"},"entity":{"description":"","is_secret":true,"value":""}})"),
       {"key", "value", "description", "source", "is secret"},
       {"K", "", "", "-", "true"}},
      {"delta",
       Doc<Delta>(
           R"({"metadata":{},"entity":{},"status":{"created_by":"u","created_at":"2024-05-17T09:30:00Z",
           "last_modified_at":"2024-05-17T09:30:00.250+02:00"}})"),
       {"id", "name", "created_by", "last_modified_at"},
       {"-", "-", "u", "2024-05-17 09:30:00.25 +0200 +0200"}},
      {"driver without org",
       Doc<ResourceDriver>(R"({"metadata":{"id":"d"},"entity":{"type":"t"}})"),
       {"org", "id", "type", "target"},
       {"-", "d", "t", "-"}},
      {"active resource without status",
       Doc<ActiveResource>(R"({"metadata":{"type":"t","res_id":"r"}})"),
       {"type", "class", "res_id", "updated_at"},
       {"t", "-", "r", "-"}},
      {"artefact version",
       Doc<ArtefactVersion>(R"({"metadata":{},"entity":{"type":"container","name":"img"}})"),
       {"id", "type", "name", "ref", "commit"},
       {"-", "container", "img", "-", "-"}},
      {"deployment error without status",
       Doc<DeploymentError>(R"({"metadata":{}})"),
       {"code", "error_type", "message", "object_id", "scope", "summary"},
       {"-", "-", "-", "-", "-", "-"}},
  };
  for (const RowCase& c : cases) {
    EXPECT_EQ(c.entity->GetTableFieldsNames().value(), c.names) << c.name;
    EXPECT_EQ(c.entity->GetTableFieldsValues().value(), c.cells) << c.name;
  }
}

// Covers a time without a fraction, one that keeps all nine digits, and a negative offset that is
// not a whole hour. A default-constructed Time prints as the first moment of year 1 in UTC.
TEST(EntityTable, TimeCell) {
  auto cell = [](const char* rfc3339) {
    return kind::TimeCell(base::timefmt::ParseRFC3339(rfc3339).value());
  };
  EXPECT_EQ(cell("2024-05-17T09:30:00Z"), "2024-05-17 09:30:00 +0000 UTC");
  EXPECT_EQ(cell("2024-05-17T09:30:00.123456789-05:30"), "2024-05-17 09:30:00.123456789 -0530 -0530");
  EXPECT_EQ(kind::TimeCell(base::timefmt::Time()), "0001-01-01 00:00:00 +0000 UTC");
}

}  // namespace
}  // namespace tvx::entities
