/*
 * Pins down how the entity records read and write JSON: which missing key is reported, what null,
 * unknown and mistyped input does, how the output is laid out, and that two ways of reading agree.
 * Decoded turns text into a record and DecodeError gives the error text, which is empty when
 * decoding succeeds. Many expectations compare whole strings, so changing a key, a required flag
 * or the key order of a record shows up here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "internal/entities/entities.hpp"
#include "internal/entities/test_util.hpp"

namespace tvx::entities {
namespace {

using testing::Decoded;
using testing::DecodeError;

// The error member is the expected text and got the actual one. Since got is filled while the
// table is built, all the decoding has happened before the first comparison.
struct DecodeCase {
  std::string name;
  std::string error;
  std::string got;
};

// One error is reported for each document, even when several keys are missing. The envelope's own
// keys come before anything inside its members, and a nested record is reported under its own
// name, not under that of the document around it.
TEST(EntityDecode, MissingKeys) {
  // The first case lacks both kind and metadata and must name kind. The second has an empty entity
  // as well as no metadata, and the envelope's metadata wins. The nested case lacks kind only in
  // last_deploy, so the error speaks of Deployment and not of Environment.
  const std::vector<DecodeCase> cases = {
      {"only the first missing envelope key", "field kind in Application: required",
       DecodeError<Application>(R"({"apiVersion":"v","entity":{"name":"n"}})")},
      {"envelope before nested records", "field metadata in ResourceAccount: required",
       DecodeError<ResourceAccount>(R"({"apiVersion":"v","entity":{},"kind":"Account"})")},
      {"entity record names itself", "field name in ApplicationEntity: required",
       DecodeError<Application>(
           R"({"apiVersion":"v","entity":{},"kind":"Application","metadata":{"id":"a"}})")},
      {"nested document", "field kind in Deployment: required",
       DecodeError<Environment>(R"({"apiVersion":"v","kind":"Environment","metadata":{"id":"e"},
          "entity":{"name":"n","type":"t"},
          "status":{"created_at":"2024-01-01T00:00:00Z","created_by":"u",
                    "last_deploy":{"apiVersion":"v","entity":{}}}})")},
      {"environment entity", "field type in EnvironmentEntity: required",
       DecodeError<Environment>(
           R"({"apiVersion":"v","kind":"k","metadata":{"id":"e"},"entity":{"name":"n"}})")},
      {"delta status", "field last_modified_at in DeltaStatus: required",
       DecodeError<Delta>(R"({"apiVersion":"v","kind":"k","metadata":{},"entity":{},
          "status":{"created_at":"2024-01-01T00:00:00Z","created_by":"u"}})")},
      {"deployment error metadata", "field deploy_id in DeploymentErrorMetadata: required",
       DecodeError<DeploymentError>(R"({"apiVersion":"v","kind":"k","entity":{},
          "metadata":{"app_id":"a","env_id":"e","org_id":"o"}})")},
      {"value metadata", "field key in ValueMetadata: required",
       DecodeError<Value>(R"({"apiVersion":"v","kind":"k","entity":{"description":""},"metadata":{}})")},
      {"definition entity", "field driver_type in ResourceDefinitionEntity: required",
       DecodeError<ResourceDefinition>(R"({"apiVersion":"v","kind":"k","metadata":{"id":"d"},
          "entity":{"name":"n","type":"t"}})")},
      {"driver entity", "field account_types in ResourceDriverEntity: required",
       DecodeError<ResourceDriver>(
           R"({"apiVersion":"v","kind":"k","metadata":{"id":"d"},"entity":{"type":"t"}})")},
      {"active resource metadata", "field res_id in ActiveResourceMetadata: required",
       DecodeError<ActiveResource>(R"({"apiVersion":"v","kind":"k","entity":{},"metadata":{"type":"t"}})")},
      {"artefact version status", "field created_at in ArtefactVersionStatus: required",
       DecodeError<ArtefactVersion>(R"({"apiVersion":"v","kind":"k","metadata":{},
          "entity":{"name":"n","type":"container"},"status":{"created_by":"u"}})")},
      {"active resource without apiVersion", "field apiVersion in ActiveResource: required",
       DecodeError<ActiveResource>(R"({})")},
  };
  // EXPECT_EQ carries on after a failure, so one wrong case does not hide the others; the name
  // tells which case it was.
  for (const DecodeCase& c : cases) EXPECT_EQ(c.got, c.error) << c.name;
}

TEST(EntityDecode, NullAndUnknownKeys) {
  // A null metadata passes the envelope's test and leaves the metadata empty.
  Application app =
      Decoded<Application>(R"({"apiVersion":"v","entity":{"name":"n"},"kind":"k","metadata":null})");
  EXPECT_EQ(app.Metadata.Id, "");
  EXPECT_EQ(app.Entity.Name, "n");

  // Null gives the empty record, replacing what was there.
  app.Metadata.Id = "x";
  // Decoding goes into the record already in use. Entity.Name still holds "n" from above and Id
  // was just set to "x", so both checks below fail if null leaves the record untouched.
  ASSERT_TRUE(base::json::Unmarshal("null", app));
  EXPECT_EQ(app.Metadata.Id, "");
  EXPECT_EQ(app.Entity.Name, "");

  // Unknown keys are ignored at every level, even under a strict caller.
  EXPECT_EQ(DecodeError<Application>(R"({"apiVersion":"v","kind":"k","extra":1,
      "metadata":{"id":"a","x":{"y":1}},"entity":{"name":"n","z":[]}})",
                                     {.disallow_unknown_fields = true}),
            "");
}

// These cases ask for an error without fixing its wording, except that the bad time must be quoted
// in the message.
TEST(EntityDecode, WrongTypes) {
  EXPECT_NE(DecodeError<Application>(R"([])"), "");
  EXPECT_NE(DecodeError<Application>(R"({"apiVersion":"v","kind":"k","metadata":"m","entity":{"name":"n"}})"),
            "");
  // The exact message for a numeric apiVersion is checked in ApiVersionAndKindOfAnyText; here it
  // is enough that decoding fails.
  EXPECT_NE(
      DecodeError<Application>(R"({"apiVersion":1,"kind":"k","metadata":{"id":"a"},"entity":{"name":"n"}})"),
      "");
  // A free-form map takes only an object.
  EXPECT_NE(DecodeError<Delta>(R"({"apiVersion":"v","kind":"k","metadata":{},"entity":{"modules":[1]}})"),
            "");
  // A time must be RFC 3339 text.
  std::string bad_time = DecodeError<Application>(R"({"apiVersion":"v","kind":"k","metadata":{"id":"a"},
      "entity":{"name":"n"},"status":{"created_at":"yesterday","created_by":"u"}})");
  EXPECT_NE(bad_time, "");
  // A general parse error is not enough: the rejected text itself must appear in the message.
  EXPECT_NE(bad_time.find("yesterday"), std::string::npos) << bad_time;
}

TEST(EntityWrite, DocumentLayout) {
  Environment env =
      Decoded<Environment>(R"({"kind":"Environment","apiVersion":"v","metadata":{"id":"dev","appId":"shop"},
      "entity":{"type":"development","name":"Dev"},
      "status":{"created_by":"u","created_at":"2024-05-17T09:30:00.500+02:00",
        "last_deploy":{"apiVersion":"v","kind":"Deployment","metadata":{"id":"d1"},"entity":{"set_id":"s1"}}}})");
  // The input starts with kind and puts type before name, yet the output is alphabetical at each
  // level, so the order of writing does not depend on the order of reading. The time keeps its
  // +02:00 offset and is not converted to UTC, while the fraction .500 is shortened to .5.
  EXPECT_EQ(
      base::json::Marshal(env).value(),
      R"({"apiVersion":"v","entity":{"name":"Dev","type":"development"},"kind":"Environment",)"
      R"("metadata":{"appId":"shop","id":"dev"},"status":{"created_at":"2024-05-17T09:30:00.5+02:00",)"
      R"("created_by":"u","last_deploy":{"apiVersion":"v","entity":{"set_id":"s1"},"kind":"Deployment",)"
      R"("metadata":{"id":"d1"}}}})");

  // A copy holds a last deployment of its own; null reads as none.
  EnvironmentStatus status = *env.Status;
  // If the copy shared its deployment with env, this assignment would turn the "s1" checked below
  // into "s2".
  status.LastDeploy->Entity.SetId = "s2";
  EXPECT_EQ(env.Status->LastDeploy->Entity.SetId, "s1");
  status = Decoded<EnvironmentStatus>(
      R"({"created_by":"u","created_at":"2024-05-17T09:30:00Z","last_deploy":null})");
  EXPECT_FALSE(status.LastDeploy);
  // An absent deployment drops its key and is not written as null. A time without a fraction is
  // written without one.
  EXPECT_EQ(base::json::Marshal(status).value(), R"({"created_at":"2024-05-17T09:30:00Z","created_by":"u"})");

  // Required members are always written, optional lists and maps only when not empty.
  ResourceDriver driver;
  driver.Entity.Template = "text";
  // Only template was set. The required account_types and inputs_schema still appear, as null, and
  // the required texts appear as empty strings.
  EXPECT_EQ(
      base::json::Marshal(driver).value(),
      R"({"apiVersion":"","entity":{"account_types":null,"inputs_schema":null,"template":"text","type":""},)"
      R"("kind":"","metadata":{"id":""}})");
  Delta delta;
  delta.Entity.Shared.emplace();
  delta.Entity.Modules = nlohmann::json::object();
  // A default status still writes its three required members. Unset times come out as the first
  // instant of year 1, and the optional shared flag is dropped.
  delta.Status = DeltaStatus{};
  EXPECT_EQ(
      base::json::Marshal(delta).value(),
      R"({"apiVersion":"","entity":{},"kind":"","metadata":{},"status":{"created_at":"0001-01-01T00:00:00Z",)"
      R"("created_by":"","last_modified_at":"0001-01-01T00:00:00Z"}})");
  DeploymentError err;
  // A default nlohmann::json is null, so the entity is made an object here to be written as {}.
  err.Entity = nlohmann::json::object();
  EXPECT_EQ(
      base::json::Marshal(err).value(),
      R"({"apiVersion":"","entity":{},"kind":"","metadata":{"app_id":"","deploy_id":"","env_id":"","org_id":""}})");
}

// apiVersion and kind hold their common texts once for all records; any
// other text must read, copy and write as a plain string would.
TEST(EntityDecode, ApiVersionAndKindOfAnyText) {
  // At 43 characters this exceeds the inline buffer of the common std::string implementations (15
  // or 22 characters), so a plain string would keep it on the heap.
  const std::string long_other = "entity.tarvex.example/v2-longer-than-inline";
  // The texts are the empty one, the usual API version, a kind name, and a short and a long text
  // that are neither.
  for (const std::string& text :
       {std::string(), std::string(kApiVersion), std::string("Application"), std::string("k"), long_other}) {
    // Marshal adds the quotes, so the result can be spliced into the document as a JSON string; k
    // becomes "k" with its quotes.
    const std::string json = base::json::Marshal(text).value();
    Application app = Decoded<Application>(R"({"apiVersion":)" + json + R"(,"kind":)" + json +
                                           R"(,"metadata":{"id":"a"},"entity":{"name":"n"}})");
    EXPECT_EQ(app.ApiVersion, text);
    EXPECT_EQ(app.GetKind(), text);
    EXPECT_EQ(base::json::Marshal(app).value(), R"({"apiVersion":)" + json +
                                                    R"(,"entity":{"name":"n"},"kind":)" + json +
                                                    R"(,"metadata":{"id":"a"}})");

    // Copies and moves leave each record its own text.
    Application copy = app;
    Application moved = std::move(app);
    // From here three records hold different states. For the text "k", app ends with the long kind
    // ending in 2, taken from copy, and copy then gets "k" back from moved. Any sharing of the
    // text between records would make one of the last three checks fail.
    copy.Kind = long_other + "2";
    // The record app was moved from above, so this also checks that a moved-from record can be
    // assigned to again.
    app = copy;
    copy = std::move(moved);
    EXPECT_EQ(app.Kind, long_other + "2");
    EXPECT_EQ(copy.Kind, text);
    EXPECT_EQ(copy.ApiVersion, text);
  }
  // The error names the record and the key, and gives the type as string, whatever type holds the
  // text in memory.
  EXPECT_EQ(
      DecodeError<Application>(R"({"apiVersion":1,"kind":"k","metadata":{"id":"a"},"entity":{"name":"n"}})"),
      "json: cannot unmarshal number into Go struct field Application.apiVersion of type string");
}

// Documents of the usual form are read without the full reader; an optional
// ID given as null sends the same document through the full reader, which
// reads it as absent. Both must give the same record.
template <class T>
std::string BothWays(const std::string& metadata_tail, const std::string& rest) {
  T plain = Decoded<T>(R"({"metadata":{)" + metadata_tail + "}," + rest + "}");
  // This input differs from the one above only by the leading "orgId":null. The tail follows a
  // comma, so it must not be empty: {"orgId":null,} is not valid JSON.
  T full = Decoded<T>(R"({"metadata":{"orgId":null,)" + metadata_tail + "}," + rest + "}");
  std::string written = base::json::Marshal(plain).value();
  // The written JSON stands in for comparing the records, so a difference in something that is not
  // written would go unnoticed.
  EXPECT_EQ(written, base::json::Marshal(full).value());
  // The caller compares this with a literal, which catches the case where both ways of reading are
  // wrong in the same manner.
  return written;
}

TEST(EntityDecode, UsualDocumentsReadAsTheFullReaderReadsThem) {
  const std::string envelope = R"("apiVersion":"entity.tarvex.example/v1b1","kind":)";
  // The unknown keys x, y and z sit in the metadata, the entity and the envelope, holding a list,
  // an object and a null. None of them may reach the output.
  EXPECT_EQ(BothWays<Application>(R"("id":"a","annotations":{"skipEnvironmentCreation":true},"x":[1])",
                                  envelope + R"("Application","entity":{"name":"n","y":{}},"z":null)"),
            R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"name":"n"},"kind":"Application",)"
            R"("metadata":{"annotations":{"skipEnvironmentCreation":true},"id":"a"}})");
  // Empty is not absent here: annotations of {} is written back as {}, unlike a delta's empty
  // modules, which is left out. An empty name also passes, because a required key has only to be
  // present.
  EXPECT_EQ(
      BothWays<Application>(R"("id":"a","annotations":{})", envelope + R"("other","entity":{"name":""})"),
      R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"name":""},"kind":"other",)"
      R"("metadata":{"annotations":{},"id":"a"}})");
  EXPECT_EQ(BothWays<Environment>(R"("id":"e","appId":"shop")",
                                  envelope + R"("Environment","entity":{"name":"E","type":"development",)"
                                             R"("from_deploy":"d1"})"),
            R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"from_deploy":"d1","name":"E",)"
            R"("type":"development"},"kind":"Environment","metadata":{"appId":"shop","id":"e"}})");
  // A key in another case names its field too.
  EXPECT_EQ(
      BothWays<Environment>(R"("id":"e")", envelope + R"("Environment","entity":{"name":"E","type":"t",)"
                                                      R"("From_Deploy":"d2"})"),
      R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"from_deploy":"d2","name":"E","type":"t"},)"
      R"("kind":"Environment","metadata":{"id":"e"}})");
  EXPECT_EQ(
      BothWays<EnvironmentType>(R"("id":"t")", R"("apiVersion":"v","kind":"k","entity":{"description":"d"})"),
      R"({"apiVersion":"v","entity":{"description":"d"},"kind":"k","metadata":{"id":"t"}})");
  // An empty description and a false is_secret are values, not gaps, so both are written back.
  EXPECT_EQ(
      BothWays<Value>(R"("key":"K","appId":"shop")",
                      envelope + R"("Value","entity":{"description":"","is_secret":false,"value":"v"})"),
      R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"description":"","is_secret":false,)"
      R"("value":"v"},"kind":"Value","metadata":{"appId":"shop","key":"K"}})");
}

TEST(ScoreDeployConfigDecode, Cases) {
  const std::string ok_version = std::string(kScoreDeployConfigApiVersion);
  struct Case {
    std::string json;
    std::string error;
  };
  // The first case fails on one extra letter in kind. In the second, null counts as present but
  // reads as an empty text, which is not an accepted version, so the error is about the value and
  // not a missing key. The third lacks workloads too, yet only apiVersion is named. The last shows
  // that null is accepted for workloads.
  const std::vector<Case> cases = {
      {R"({"apiVersion":")" + ok_version + R"(","kind":"ScoreDeployConfigs","workloads":[]})",
       R"(invalid value (expected one of []interface {}{"ScoreDeployConfig"}): "ScoreDeployConfigs")"},
      {R"({"apiVersion":null,"kind":"ScoreDeployConfig","workloads":[]})",
       R"(invalid value (expected one of []interface {}{")" + ok_version + R"("}): "")"},
      {R"({"kind":"ScoreDeployConfig"})", "field apiVersion in ScoreDeployConfig: required"},
      {R"({"apiVersion":")" + ok_version + R"(","kind":"ScoreDeployConfig","workloads":[{"image":"i"}]})",
       "field specFile in ScoreDeployConfigWorkloadsElem: required"},
      {R"({"apiVersion":")" + ok_version + R"(","kind":"ScoreDeployConfig","workloads":null})", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeError<ScoreDeployConfig>(c.json), c.error) << c.json;

  ScoreDeployConfig cfg =
      Decoded<ScoreDeployConfig>(R"({"apiVersion":")" + ok_version +
                                 R"(","kind":"ScoreDeployConfig","workloads":[{"specFile":"score.yaml"}]})");
  // ASSERT stops the test here if the list has another size, since indexing an empty vector below
  // would be undefined behaviour.
  ASSERT_EQ(cfg.Workloads.size(), 1u);
  EXPECT_EQ(cfg.Workloads[0].SpecFile, "score.yaml");
  EXPECT_FALSE(cfg.Workloads[0].Image.has_value());
  // The absent image leaves no key behind, so the element is written back just as it was read.
  EXPECT_EQ(base::json::Marshal(cfg.Workloads[0]).value(), R"({"specFile":"score.yaml"})");
}

}  // namespace
}  // namespace tvx::entities
