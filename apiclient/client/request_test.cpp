// Requests as the generated operations build them: paths, queries, header
// parameters and bodies, as the sender receives them.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "apiclient/client/apps.hpp"
#include "apiclient/client/catalogue.hpp"
#include "apiclient/client/construct.hpp"
#include "apiclient/client/identity.hpp"
#include "apiclient/client/pipelines.hpp"
#include "apiclient/client/resources.hpp"
#include "apiclient/client/testing.hpp"
#include "base/json/json.hpp"

namespace apiclient::client {
namespace {

using testing::RecordingDoer;

// Pairs a real client with a RecordingDoer in place of the HTTP sender. Both the client and the
// test hold the doer, so the test can read the requests after a call.
struct Fixture {
  std::shared_ptr<RecordingDoer> doer = std::make_shared<RecordingDoer>();
  std::shared_ptr<ClientWithResponses> client;
  Context ctx;

  explicit Fixture(std::string_view server = "https://api.example/base") {
    // The result is dereferenced without a check, so construction has to succeed for each server
    // text used here. That includes the malformed one in BuilderErrorsSendNothing, whose error
    // appears only when an operation is called.
    client = *NewClientWithResponses(server, {WithHTTPClient(doer)});
  }
};

// One operation call and the request expected from it. `call` reports whether the operation
// succeeded; as the rows pass generic lambdas, one table can hold operations with different result
// types. An unset `body` expects a request without any body, which is not the same as the body
// text `null`.
struct Row {
  std::string name;
  std::function<bool(ClientWithResponses&, const Context&)> call;
  std::string method;
  std::string target;  // after the server's base path
  std::optional<std::string> body = std::nullopt;
  std::string content_type = "";
};

// Every row gets a fresh fixture, so exactly one recorded request proves that the call sent one
// and no more. The count is asserted before Last() is read. A failed ASSERT returns from this
// function and skips the remaining rows, while a failed EXPECT lets the table go on.
void RunRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    Fixture f;
    ASSERT_TRUE(row.call(*f.client, f.ctx)) << row.name;
    ASSERT_EQ(f.doer->requests.size(), 1u) << row.name;
    const testing::Recorded& r = f.doer->Last();
    EXPECT_EQ(r.method, row.method) << row.name;
    EXPECT_EQ(r.url, "https://api.example/base" + row.target) << row.name;
    EXPECT_EQ(r.body, row.body) << row.name;
    EXPECT_EQ(r.headers.Get("Content-Type"), row.content_type) << row.name;
  }
}

// A fixed instant in which only the nanoseconds vary. The last argument is a zero offset, which is
// why the queries below end their times in Z.
base::timefmt::Time At(int64_t nanos) { return base::timefmt::Date(2024, 1, 2, 10, 20, 3, nanos, 0); }

// Each argument is escaped as one path segment, so an ID can neither add a segment nor remove one.
// A slash becomes %2F, and an argument that is just `.` or `..` has its dots written as %2E, since
// a bare dot segment would be resolved as a step within the path.
TEST(Requests, PathParametersStayInTheirSegment) {
  RunRows({
      {"slash and space",
       [](auto& c, auto& ctx) { return c.GetApplicationWithResponse(ctx, "o1", "a/b c").has_value(); }, "GET",
       "/orgs/o1/apps/a%2Fb%20c"},
      {"dot segments cannot climb",
       [](auto& c, auto& ctx) { return c.GetEnvironmentWithResponse(ctx, "..", "a", ".").has_value(); },
       "GET", "/orgs/%2E%2E/apps/a/envs/%2E"},
      {"qualified profile ID",
       [](auto& c, auto& ctx) {
         // The slash is part of the profile ID. Sent bare, it would split the ID into two segments
         // and address another route.
         return c.GetWorkloadProfileWithResponse(ctx, "my-org", "tarvex/default-workload").has_value();
       },
       "GET", "/orgs/my-org/workload-profiles/tarvex%2Fdefault-workload"},
      {"colon, plus and equals stay",
       [](auto& c, auto& ctx) {
         // Colon, plus and equals are legal inside a path segment and stay as they are; only the
         // slash of the fingerprint is escaped.
         return c.DeleteKeyInAgentWithResponse(ctx, "o", "ag", "SHA256:a+b=/c").has_value();
       },
       "DELETE", "/orgs/o/agents/ag/keys/SHA256:a+b=%2Fc"},
      {"integer step index",
       [](auto& c, auto& ctx) {
         // Index 0 is a real step and must appear in the path. The nullptr is the absent parameter
         // record, not part of the path.
         return c.ListPipelineStepLogsWithResponse(ctx, "o", "a", "p", "r", "j", 0, nullptr).has_value();
       },
       "GET", "/orgs/o/apps/a/pipelines/p/runs/r/jobs/j/steps/0/logs"},
      {"UUID written in lower case",
       [](auto& c, auto& ctx) {
         // Parse accepts upper-case digits, and the path is written from the parsed value, so the
         // caller's spelling is lost. The dereference relies on the literal being a valid UUID.
         Uuid id = *Uuid::Parse("0A1B2C3D-4E5F-6789-ABCD-EF0123456789");
         return c.GetOrgsOrgIdAppsAppIdValueSetVersionsValueSetVersionIdWithResponse(ctx, "o", "a", id)
             .has_value();
       },
       "GET", "/orgs/o/apps/a/value-set-versions/0a1b2c3d-4e5f-6789-abcd-ef0123456789"},
  });
}

// A parameter is sent when its optional is set, whatever the value, and the names are sorted, so
// the whole URL can be compared as text.
TEST(Requests, QueryIsSortedAndTyped) {
  RunRows({
      {"names sorted whatever the record's order",
       [](auto& c, auto& ctx) {
         // PerPage is set first, yet `page` comes first in the URL: the order comes from the
         // names, not from the assignments.
         ListAuditLogEntriesParams p;
         p.PerPage = 50;
         p.Page = "x";
         return c.ListAuditLogEntriesWithResponse(ctx, "o", &p).has_value();
       },
       "GET", "/orgs/o/audit-logs?page=x&per_page=50"},
      {"time with its fraction, colons escaped",
       [](auto& c, auto& ctx) {
         ListAuditLogEntriesParams p;
         // 500,000,000 nanoseconds are written as .5, without trailing zeros, and zero nanoseconds
         // leave out the fraction altogether. Each colon becomes %3A.
         p.From = At(500'000'000);
         p.To = At(0);
         return c.ListAuditLogEntriesWithResponse(ctx, "o", &p).has_value();
       },
       "GET", "/orgs/o/audit-logs?from=2024-01-02T10%3A20%3A03.5Z&to=2024-01-02T10%3A20%3A03Z"},
      {"absent record, no query",
       [](auto& c, auto& ctx) { return c.ListAuditLogEntriesWithResponse(ctx, "o", nullptr).has_value(); },
       "GET", "/orgs/o/audit-logs"},
      {"empty record, no question mark",
       [](auto& c, auto& ctx) {
         // A record with nothing set must give the same URL as no record at all, without a
         // dangling question mark.
         GetSetParams p;
         return c.GetSetWithResponse(ctx, "o", "a", "s", &p).has_value();
       },
       "GET", "/orgs/o/apps/a/sets/s"},
      {"set against another set",
       [](auto& c, auto& ctx) {
         GetSetParams p;
         p.Diff = "s2";
         return c.GetSetWithResponse(ctx, "o", "a", "s", &p).has_value();
       },
       "GET", "/orgs/o/apps/a/sets/s?diff=s2"},
      {"false is sent",
       [](auto& c, auto& ctx) {
         ListTarvexPublicKeysParams p;
         // Presence decides, not truth: a set false is sent, so the caller can ask for inactive
         // keys and not just leave the filter out.
         p.Active = false;
         return c.ListTarvexPublicKeysWithResponse(ctx, "o", &p).has_value();
       },
       "GET", "/orgs/o/tarvex-keys?active=false"},
      {"list repeats its name in order, empty list once",
       [](auto& c, auto& ctx) {
         ListPipelineRunsByOrgParams p;
         // Only names are sorted; the values of a list keep the caller's order, so b stays before
         // a. The empty status list is set, so its name is still sent once, with an empty value.
         p.App = std::vector<std::string>{"b", "a"};
         p.Status = std::vector<std::string>{};
         return c.ListPipelineRunsByOrgWithResponse(ctx, "o", &p).has_value();
       },
       "GET", "/orgs/o/pipeline-runs?app=b&app=a&status="},
      {"deepObject keys sorted, brackets escaped",
       [](auto& c, auto& ctx) {
         ListPipelineCriteriaInAppParams p;
         // The entries are given in reverse, but std::map orders its keys, so app_id comes first.
         // Each key is put in brackets after the parameter's name, and the brackets are escaped as
         // %5B and %5D.
         p.Match = std::map<std::string, std::string>{{"env_type", "development"}, {"app_id", "my-app"}};
         return c.ListPipelineCriteriaInAppWithResponse(ctx, "o", "a", &p).has_value();
       },
       "GET", "/orgs/o/apps/a/pipeline-criteria?match%5Bapp_id%5D=my-app&match%5Benv_type%5D=development"},
      {"empty deepObject adds nothing",
       [](auto& c, auto& ctx) {
         ListPipelinesParams p;
         // A set but empty map adds nothing, unlike a set but empty list, which still sends its
         // name.
         p.Metadata = ByMetadata{};
         return c.ListPipelinesWithResponse(ctx, "o", "a", &p).has_value();
       },
       "GET", "/orgs/o/apps/a/pipelines"},
      {"values form-encoded",
       [](auto& c, auto& ctx) {
         ListResourceDefinitionVersionsParams p;
         p.PerPage = 50;
         // An equals sign within a value becomes %3D, so it cannot be taken for the separator
         // between name and value.
         p.Page = "a=";
         return c.ListResourceDefinitionVersionsWithResponse(ctx, "o", "d", &p).has_value();
       },
       "GET", "/orgs/o/resources/defs/d/versions?page=a%3D&per_page=50"},
      {"space as a plus sign",
       [](auto& c, auto& ctx) {
         ListDeploymentsParams p;
         // Queries are form-encoded, so a space becomes a plus sign; in a path the same space is
         // written %20.
         p.PipelineRunId = "r 1";
         return c.ListDeploymentsWithResponse(ctx, "o", "a", "e", &p).has_value();
       },
       "GET", "/orgs/o/apps/a/envs/e/deploys?pipelineRunId=r+1"},
      {"text limit sent as given",
       [](auto& c, auto& ctx) {
         GetOrgsOrgIdAppsAppIdEnvsEnvIdLogsParams p;
         // The limit is a text field, so "lots" passes unchecked and any judgement of it is left
         // to the service.
         p.Limit = "lots";
         p.Asc = true;
         return c.GetOrgsOrgIdAppsAppIdEnvsEnvIdLogsWithResponse(ctx, "o", "a", "e", &p).has_value();
       },
       "GET", "/orgs/o/apps/a/envs/e/logs?asc=true&limit=lots"},
  });
}

// Header parameters follow the same rule of presence as query parameters. A set but empty If-Match
// is sent with an empty value, and an absent record sends no header. Has is needed to tell the two
// apart, because Get gives empty text for a header that is not there as well.
TEST(Requests, HeaderParameters) {
  Fixture f;
  DeletePipelineRunParams del;
  del.IfMatch = "";
  ASSERT_TRUE(f.client->DeletePipelineRunWithResponse(f.ctx, "o", "a", "p", "r", &del));
  EXPECT_TRUE(f.doer->Last().headers.Has("If-Match"));
  EXPECT_EQ(f.doer->Last().headers.Get("If-Match"), "");
  ASSERT_TRUE(f.client->DeletePipelineRunWithResponse(f.ctx, "o", "a", "p", "r", nullptr));
  EXPECT_FALSE(f.doer->Last().headers.Has("If-Match"));

  CreatePipelineRunByTriggerCriteriaParams run;
  // One record feeds two places: DryRun goes into the query and IdempotencyKey into a header. With
  // only the first set, the header must be missing.
  run.DryRun = false;
  ASSERT_TRUE(f.client->CreatePipelineRunByTriggerCriteriaWithResponse(f.ctx, "o", "a", &run, {}));
  EXPECT_EQ(f.doer->Last().url, "https://api.example/base/orgs/o/apps/a/pipeline-runs?dry_run=false");
  EXPECT_FALSE(f.doer->Last().headers.Has("Idempotency-Key"));
  run.IdempotencyKey = "k1";
  ASSERT_TRUE(f.client->CreatePipelineRunByTriggerCriteriaWithResponse(f.ctx, "o", "a", &run, {}));
  // Values returns each value stored under the name, so comparing the whole list would also catch
  // a header that was added twice.
  EXPECT_EQ(f.doer->Last().headers.Values("Idempotency-Key"), std::vector<std::string>{"k1"});

  GetPipelineDefinitionParams def;
  // The caller's Accept value must reach the request unchanged, since it chooses the format of the
  // definition.
  def.Accept = "application/x-yaml";
  ASSERT_TRUE(f.client->GetPipelineDefinitionWithResponse(f.ctx, "o", "a", "p", &def));
  EXPECT_EQ(f.doer->Last().headers.Get("Accept"), "application/x-yaml");
}

// A line break within a value would end the header and let the rest be read as a header of its
// own. Such a value makes the operation return an error that names the header and does not repeat
// the value.
TEST(Requests, HeaderValuesThatWouldSplitTheRequestAreRefused) {
  Fixture f;
  // The length 3 is needed: built from a plain C string, the text would stop at the NUL and leave
  // just "a", a valid value that would not test anything. The other two cases hold a CR LF pair
  // and a lone LF.
  for (const std::string& bad : std::vector<std::string>{"a\r\nX-Evil: 1", std::string("a\0b", 3), "a\nb"}) {
    DeletePipelineRunParams p;
    p.IfMatch = bad;
    base::Result<DeletePipelineRunResponse> r =
        f.client->DeletePipelineRunWithResponse(f.ctx, "o", "a", "p", "r", &p);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().Message(), "invalid value for header \"If-Match\"");
  }
  // Checked after the loop, so it covers all the refused values: the error comes before the
  // request is handed to the sender.
  EXPECT_TRUE(f.doer->requests.empty());
}

// Typed bodies are written as JSON with the content type set by the client, even when the value is
// a bare string, a boolean or null. Only the WithBody form leaves both bytes and type to the
// caller.
TEST(Requests, BodiesOfEveryForm) {
  const std::string json = "application/json";
  RunRows({
      {"bare string, escaped",
       [](auto& c, auto& ctx) {
         // The argument holds a real line break and real quotes; the body holds them escaped and
         // wrapped in quotes, as one JSON string.
         return c.CreatePublicKeyWithResponse(ctx, "o", "line1\nline \"2\"").has_value();
       },
       "POST", "/orgs/o/keys", R"("line1\nline \"2\"")", json},
      {"bare string, empty",
       [](auto& c, auto& ctx) { return c.RebaseEnvironmentWithResponse(ctx, "o", "a", "e", "").has_value(); },
       "PUT", "/orgs/o/apps/a/envs/e/from_deploy_id", R"("")", json},
      {"bare boolean",
       [](auto& c, auto& ctx) { return c.ArchiveDeltaWithResponse(ctx, "o", "a", "d", false).has_value(); },
       "PUT", "/orgs/o/apps/a/deltas/d/metadata/archived", "false", json},
      {"list of one is an array",
       [](auto& c, auto& ctx) {
         // A list with one element must not collapse into that element. The element is a default
         // DeltaRequest, whose only written key is the null `shared`.
         return c.PatchDeltaWithResponse(ctx, "o", "a", "d", std::vector<DeltaRequest>{DeltaRequest{}})
             .has_value();
       },
       "PATCH", "/orgs/o/apps/a/deltas/d", R"([{"shared":null}])", json},
      {"absent list is null",
       [](auto& c, auto& ctx) {
         // An absent list still sends a body, the text `null`, with its content type. It differs
         // from an empty list, which the next row sends as [].
         return c.PatchDeltaWithResponse(ctx, "o", "a", "d", std::nullopt).has_value();
       },
       "PATCH", "/orgs/o/apps/a/deltas/d", "null", json},
      {"empty list is []",
       [](auto& c, auto& ctx) {
         return c
             .UpdateResourceDefinitionCriteriaWithResponse(ctx, "o", "d",
                                                           std::vector<MatchingCriteriaRuleRequest>{})
             .has_value();
       },
       "PUT", "/orgs/o/resources/defs/d/criteria", "[]", json},
      {"map of integers",
       [](auto& c, auto& ctx) {
         return c.PatchReplicasWithResponse(ctx, "o", "a", "e", PatchReplicasJSONRequestBody{{"web", 3}})
             .has_value();
       },
       "PATCH", "/orgs/o/apps/a/envs/e/runtime/replicas", R"({"web":3})", json},
      {"no map at all is null",
       [](auto& c, auto& ctx) {
         // As with lists, an absent map is sent as `null`, not as {} and not as a request without
         // a body.
         return c.PatchReplicasWithResponse(ctx, "o", "a", "e", std::nullopt).has_value();
       },
       "PATCH", "/orgs/o/apps/a/envs/e/runtime/replicas", "null", json},
      {"raw body goes with exactly the caller's content type",
       [](auto& c, auto& ctx) {
         // The bytes are sent as given, including the final line break, and the content type keeps
         // its parameter. The nullptr is the absent parameter record.
         return c
             .CreatePipelineWithBodyWithResponse(ctx, "o", "a", nullptr, "application/x-yaml; v=1",
                                                 base::http::Body::FromBytes("name: p\n"))
             .has_value();
       },
       "POST", "/orgs/o/apps/a/pipelines", "name: p\n", "application/x-yaml; v=1"},
      {"POST without a body has no content type",
       [](auto& c, auto& ctx) {
         // The row leaves `body` and `content_type` at their defaults, so it expects no body at
         // all and no content type, though the method is POST.
         return c.PromoteResourceDefinitionVersionWithResponse(ctx, "o", "d", "v").has_value();
       },
       "POST", "/orgs/o/resources/defs/d/versions/v/actions/promote"},
  });
}

// Marshals `v` the way a request body is written.
template <class T>
std::string Json(const T& v) {
  // The result is dereferenced without a check, so this helper is only for values that can be
  // marshalled.
  return *base::json::Marshal(v);
}

// Each field has its own rule for when it is unset: written as null, left out, or written with its
// empty value. A default DeltaRequest writes `shared` as null but leaves out `modules`, and a
// default AgentPatchBody writes an empty `description`. The service sees these as different
// requests. Results are compared as text, so a missing key, an extra key or another key order
// fails the case.
TEST(Requests, NullVersusLeftOut) {
  struct Case {
    std::string name;
    std::string got;
    std::string want;
  };
  DeltaRequest modules;
  // Setting the field to an empty record is enough to make `modules` appear, and its own three
  // unset members are then written as null.
  modules.Modules = ModuleDeltasRequest{};
  DeltaRequest metadata;
  metadata.Metadata = DeltaMetadataRequest{};
  UpdateActionRequest action;
  action.Op = "add";
  action.Path = "/a";
  DeploymentRequest deploy;
  deploy.DeltaId = "d1";
  DeploymentRequest pipeline;
  pipeline.Pipeline = DeploymentPipelineReferenceRequest{};
  ValueCreatePayloadRequest value;
  value.Key = "";
  ValueEditPayloadRequest edit;
  // A reference that is set but empty is written as {}, while the unset one in the value-create
  // case is written as null.
  edit.SecretRef = SecretReference{};
  CreateSecretStorePayloadRequest store;
  // Only the ID is set, yet creation also writes `primary` as false. The patch type writes null
  // for the same key, so an unset flag does not read as false.
  store.Id = "s";
  RegistryRequest registry;
  // Once the credentials are set, all their keys are written: the texts as empty and the missing
  // expiry as null. The empty secrets map is set too and gives {}.
  registry.Creds = AccountCredsRequest{};
  registry.Secrets = ClusterSecretsMapRequest{};
  registry.EnableCi = false;
  CreateDriverRequestRequest driver;
  ConvertScoreToSetBody score;
  // Assigning an empty optional marks the overrides as set to nothing, so the key is written as
  // null and not as an empty object.
  score.PropertyOverrides = std::optional<std::map<std::string, AnyValue>>{};
  UserProfileExtendedRequest me;
  me.Name = "N";
  TokenDefinitionRequest token;
  token.Id = "t";
  token.Type = "api";
  // An answer type can be marshalled as well: its unset times become null, its plain texts empty
  // strings and its logo {}.
  OrganizationResponse org;
  AgentCreateBody agent;
  agent.Id = "a";
  agent.PublicKey = "k";
  NewServiceUserRequest service_user;
  service_user.Name = "s";
  service_user.Role = "member";
  AutomationRuleRequest rule;
  rule.Type = "update";
  // Copied from the rule that has only a type, so the two cases differ in just these fields. It
  // shows that false and an empty list are written once they are set, and left out otherwise.
  AutomationRuleRequest rule_flags = rule;
  rule_flags.Active = false;
  rule_flags.ImagesFilter = std::vector<std::string>{};
  ValueSetActionPayloadRequest commented;
  // A set but empty comment is sent, while the default payload in the table below writes no key at
  // all.
  commented.Comment = "";
  WorkloadProfileRequest profile;
  profile.Id = "p";
  ApplicationCreationRequest app;
  app.SkipEnvironmentCreation = false;
  // Json runs while this table is being built, so every record above has to be complete by this
  // point; a later change would not show in `got`.
  const Case cases[] = {
      {"empty delta", Json(DeltaRequest{}), R"({"shared":null})"},
      {"empty modules", Json(modules),
       R"({"modules":{"add":null,"remove":null,"update":null},"shared":null})"},
      {"empty metadata", Json(metadata), R"({"metadata":{"contributers":null},"shared":null})"},
      {"patch operation without a value", Json(action), R"({"op":"add","path":"/a","value":null})"},
      {"deployment of a delta", Json(deploy), R"({"delta_id":"d1","value_set_version_id":null})"},
      {"pipeline reference with nothing set", Json(pipeline),
       R"({"pipeline":{},"value_set_version_id":null})"},
      {"value create with an empty key", Json(value),
       R"({"description":null,"key":"","secret_ref":null,"value":null})"},
      {"empty secret reference", Json(edit), R"({"description":null,"secret_ref":{},"value":null})"},
      {"webhook with nothing set", Json(WebhookRequest{}), R"({"disabled":null,"url":null})"},
      {"trigger with nothing set", Json(EventBaseRequest{}), "{}"},
      {"pin released", Json(ActiveResourceTargetDefinitionRequest{}), R"({"target_def_version_id":null})"},
      {"archive flag absent", Json(ArchiveDefinitionVersionRequest{}), "{}"},
      {"artefact version patch", Json(UpdateArtefactVersionPayloadRequest{}), R"({"archived":null})"},
      {"secret store with only an ID", Json(store), R"({"id":"s","primary":false})"},
      {"secret store patch", Json(UpdateSecretStorePayloadRequest{}), R"({"primary":null})"},
      {"registry credentials without expiry", Json(registry),
       R"({"creds":{"expires":null,"password":"","username":""},"enable_ci":false,"id":"","registry":"","secrets":{},"type":""})"},
      {"driver without lists", Json(driver),
       R"({"account_types":null,"id":"","inputs_schema":null,"target":"","type":""})"},
      {"score body: null spec, overrides set to nothing", Json(score),
       R"({"property_overrides":null,"spec":null})"},
      {"environment-type update", Json(UpdateEnvironmentTypePayloadRequest{}), R"({"description":null})"},
      {"profile with only an ID", Json(profile),
       R"({"id":"p","spec_definition":{},"workload_profile_chart":{"id":"","version":""}})"},
      {"skip flag present but false", Json(app), R"({"id":"","name":"","skip_environment_creation":false})"},
      {"run body without inputs", Json(PipelineRunCreateBody{}), R"({"inputs":null})"},
      {"current user, only a name", Json(me), R"({"name":"N"})"},
      {"token without description or expiry", Json(token), R"({"id":"t","type":"api"})"},
      {"organization without times", Json(org),
       R"({"created_at":null,"created_by":"","id":"","logo":{},"name":"","scaffolding_url":null,"trial_expires_at":null})"},
      {"agent without a description", Json(agent), R"({"id":"a","public_key":"k"})"},
      {"agent patch keeps an empty description", Json(AgentPatchBody{}), R"({"description":""})"},
      {"role change keeps an empty role", Json(RoleRequest{}), R"({"role":""})"},
      {"group always names its three keys", Json(GroupRequest{}), R"({"group_id":"","idp_id":"","role":""})"},
      {"service user without an e-mail address", Json(service_user), R"({"name":"s","role":"member"})"},
      {"rule with only a type", Json(rule), R"({"type":"update"})"},
      {"rule with false and an empty filter", Json(rule_flags),
       R"({"active":false,"images_filter":[],"type":"update"})"},
      {"value-set action without a comment", Json(ValueSetActionPayloadRequest{}), "{}"},
      {"value-set action with an empty comment", Json(commented), R"({"comment":""})"},
      {"environment update without a name", Json(EnvironmentBaseUpdateRequest{}), "{}"},
      {"image build with nothing set", Json(ImageBuildRequest{}), "{}"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// Free-form numbers must not pass through a double, which holds each whole number exactly only up
// to 2^53 = 9007199254740992. The limits of int64_t and uint64_t lie far above that and would come
// back rounded.
TEST(Requests, FreeFormIntegersStayExact) {
  WebhookRequest hook;
  base::json::Value payload = base::json::Value::object();
  payload["big"] = std::numeric_limits<int64_t>::max();
  // This value does not fit a signed 64-bit integer, so unsigned numbers need a form of their own.
  payload["bigger"] = std::numeric_limits<uint64_t>::max();
  // Integers and a fraction share one array: 1 must not turn into 1.0 because 3.5 stands beside
  // it.
  payload["list"] = base::json::Value::array({1, -2, 3.5});
  hook.Payload = JSONFieldRequest{{"p", AnyValue(payload)}};
  EXPECT_EQ(
      Json(hook),
      R"({"disabled":null,"payload":{"p":{"big":9223372036854775807,"bigger":18446744073709551615,"list":[1,-2,3.5]}},"url":null})");

  // And through a decoded answer.
  WebhookResponse back;
  // `n` is above the largest int64_t but still fits uint64_t. `m` is -(2^53 + 1), which a double
  // cannot hold: it would come back as -9007199254740992.
  ASSERT_TRUE(base::json::Unmarshal(R"({"payload":{"n":12345678901234567890,"m":-9007199254740993}})", back));
  EXPECT_EQ(Json((*back.Payload)["n"]), "12345678901234567890");
  EXPECT_EQ(Json((*back.Payload)["m"]), "-9007199254740993");
}

// The From methods store a variant in the union body, and the written JSON then carries the
// `trigger` or `type` that tells the service which variant it is. The test never sets that key
// itself. From can fail, so its result is asserted before the body is sent.
TEST(Requests, UnionBodiesCarryTheirDiscriminatorAndSortTheirKeys) {
  Fixture f;
  PipelineRunCreateByTriggerCriteriaBody run;
  PipelineRunCreateByDeploymentRequestCriteriaBody variant;
  variant.EnvId = "e";
  variant.DeltaId = "d";
  // An empty comment counts as set, so it is part of the expected body.
  variant.Comment = "";
  ASSERT_TRUE(run.FromPipelineRunCreateByDeploymentRequestCriteriaBody(variant));
  ASSERT_TRUE(f.client->CreatePipelineRunByTriggerCriteriaWithResponse(f.ctx, "o", "a", nullptr, run));
  EXPECT_EQ(f.doer->Last().body,
            R"({"comment":"","delta_id":"d","env_id":"e","trigger":"deployment_request"})");
  EXPECT_EQ(f.doer->Last().headers.Get("Content-Type"), "application/json");

  PipelineCriteriaCreateBody criteria;
  PipelineDeploymentRequestCriteriaCreateBody cv;
  // Another union, with its own variant type, gets the same `trigger` value. Here too the key is
  // added to the one field that the caller filled in.
  cv.EnvType = "development";
  ASSERT_TRUE(criteria.FromPipelineDeploymentRequestCriteriaCreateBody(cv));
  ASSERT_TRUE(f.client->CreatePipelineCriteriaWithResponse(f.ctx, "o", "a", "p", criteria));
  EXPECT_EQ(f.doer->Last().body, R"({"env_type":"development","trigger":"deployment_request"})");

  CreateArtefactVersion create;
  CreateContainerArtefactVersion container;
  // This union uses `type` as its discriminator instead of `trigger`, and the value "container"
  // comes from the chosen variant.
  container.Name = "n";
  ASSERT_TRUE(create.FromCreateContainerArtefactVersion(container));
  ASSERT_TRUE(f.client->CreateArtefactVersionWithResponse(f.ctx, "o", nullptr, create));
  EXPECT_EQ(f.doer->Last().body, R"({"name":"n","type":"container"})");
}

// Operation paths are joined to the server's own path, not put in its place.
TEST(Requests, ServerBasePathIsKept) {
  // With or without the final slash the URL must be the same: the slash is neither doubled nor
  // missing, and `/base` is not dropped.
  for (std::string_view server : {"https://api.example/base", "https://api.example/base/"}) {
    Fixture f(server);
    ASSERT_TRUE(f.client->GetCurrentUserWithResponse(f.ctx));
    EXPECT_EQ(f.doer->Last().url, "https://api.example/base/current-user") << server;
  }
  // The server's own query and fragment stay behind.
  Fixture f("https://api.example/v1/?x=1#top");
  ASSERT_TRUE(f.client->ListOrganizationsWithResponse(f.ctx));
  EXPECT_EQ(f.doer->Last().url, "https://api.example/v1/orgs");
}

// The bracket opens an IPv6 host that is never closed, so no URL can be built. The client is still
// created; the error comes from the operation, before the sender is reached.
TEST(Requests, BuilderErrorsSendNothing) {
  Fixture f("http://[bad");
  base::Result<GetCurrentUserResponse> r = f.client->GetCurrentUserWithResponse(f.ctx);
  EXPECT_FALSE(r.has_value());
  EXPECT_TRUE(f.doer->requests.empty());
}

}  // namespace
}  // namespace apiclient::client
