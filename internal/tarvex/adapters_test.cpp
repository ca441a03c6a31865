// The adapters through CrudApi, over the real client and a scripted sender:
// what each operation sends, and what it makes of each answer.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "apiclient/client/construct.hpp"
#include "base/json/writer.hpp"
#include "internal/entities/entities.hpp"
#include "internal/tarvex/errors.hpp"
#include "internal/tarvex/tarvex.hpp"

namespace tvx::tarvex {
namespace {

using entities::EntityPtr;
using Strings = std::vector<std::string>;

constexpr std::string_view kServer = "http://svc";

class ScriptedSender final : public base::http::Doer {
 public:
  std::deque<base::http::Response> replies;
  Strings sent;

  base::Result<base::http::Response> Do(base::http::Request& r) override {
    base::Result<std::string_view> body = r.body.Buffer();
    std::string line = r.method + " " + r.url.substr(kServer.size());
    if (body && !body->empty()) line += " " + std::string(*body);
    sent.push_back(std::move(line));
    if (replies.empty())
      return base::http::Response{.status_code = 500, .reason = "", .headers = {}, .body = ""};
    base::http::Response rsp = std::move(replies.front());
    replies.pop_front();
    return rsp;
  }
};

class AdaptersTest : public ::testing::Test {
 public:
  AdaptersTest() {
    auto client =
        apiclient::client::NewClientWithResponses(kServer, {apiclient::client::WithHTTPClient(sender_)});
    api_ = NewTarvexAPI(std::move(*client));
  }

  // Queues an answer.
  AdaptersTest& Answer(int status, std::string body, std::string type = "application/json") {
    base::http::Headers headers;
    if (!type.empty()) headers.Add("Content-Type", type);
    sender_->replies.push_back(
        {.status_code = status, .reason = "", .headers = headers, .body = std::move(body)});
    return *this;
  }

 protected:
  Strings Sent() { return std::exchange(sender_->sent, {}); }

  static std::string Json(const EntityPtr& e) { return base::json::Marshal(*e).value(); }

  template <class T>
  static T Doc(std::string json) {
    T out{};
    EXPECT_TRUE(base::json::Unmarshal(json, out)) << json;
    return out;
  }

  std::shared_ptr<ScriptedSender> sender_ = std::make_shared<ScriptedSender>();
  std::shared_ptr<CrudApi> api_;
};

const char* const kEnvAnswer =
    R"({"id":"dev","name":"Dev","type":"development","created_at":"2024-05-17T09:30:00Z","created_by":"u",)"
    R"("status":"active","status_changed_at":"2024-05-17T09:30:00Z"})";

TEST_F(AdaptersTest, OrganizationsAreOnlyRead) {
  Answer(404, R"({"error":"x"})");
  base::Result<EntityPtr> got = api_->GetObject("/orgs/acme", "Organization");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(), "organization '/orgs/acme' doesn't exists: object not found");
  EXPECT_TRUE(base::Is(got.error(), ErrObjectNotFound()));

  Answer(200, R"([{"id":"acme","name":"Acme","created_at":null,"created_by":"u"}])");
  base::Result<std::vector<EntityPtr>> list = api_->ListObjects("", "Organization");
  ASSERT_TRUE(list) << list.error().Message();
  EXPECT_EQ(Json(list->at(0)), R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"name":"Acme"},)"
                               R"("kind":"Organization","metadata":{"id":"acme"},)"
                               R"("status":{"created_at":"0001-01-01T00:00:00Z","created_by":"u"}})");
  entities::Organization org;
  org.Kind = "Organization";
  EXPECT_EQ(api_->CreateObject(org).error().Message(), "kind 'Organization' doesn't support create");
  EXPECT_EQ(api_->DeleteObject("/orgs/acme", "Organization", true).error().Message(),
            "kind 'Organization' cdoesn't support delete");
  EXPECT_EQ(Sent(), (Strings{"GET /orgs/acme", "GET /orgs"}));
}

TEST_F(AdaptersTest, ApplicationRequestsAndAnswers) {
  auto app = Doc<entities::Application>(
      R"({"apiVersion":"v","kind":"Application","metadata":{"id":"shop","orgId":"acme"},"entity":{"name":"Shop"}})");
  Answer(201,
         R"({"id":"shop","name":"Shop","org_id":"from-answer","created_at":"last week","created_by":"u"})");
  base::Result<EntityPtr> created = api_->CreateObject(app);
  ASSERT_TRUE(created) << created.error().Message();
  // The organization comes from the answer, and a time that does not read is no time.
  EXPECT_EQ(Json(*created), R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"name":"Shop"},)"
                            R"("kind":"Application","metadata":{"id":"shop","orgId":"from-answer"},)"
                            R"("status":{"created_at":"0001-01-01T00:00:00Z","created_by":"u"}})");

  app.Metadata.Annotations = entities::ApplicationMetadataAnnotations{false};
  Answer(200, R"({"id":"shop"})");
  base::Result<EntityPtr> wrong = api_->CreateObject(app);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().Message(),
            "create application request returned unexpected status code\n"
            "response status code: 200 Request to API responded with 200\nresponse body: {\"id\":\"shop\"}");
  ASSERT_NE(base::As<ApiError>(wrong.error()), nullptr);
  EXPECT_EQ(base::As<ApiError>(wrong.error())->StatusCode, 200);

  Answer(404, R"({"error":"x"})");
  base::Status deleted = api_->DeleteObject("/orgs/acme/apps/shop", "Application", false);
  ASSERT_FALSE(deleted);
  EXPECT_FALSE(base::Is(deleted.error(), ErrObjectNotFound()));
  ASSERT_NE(base::As<ApiError>(deleted.error()), nullptr);
  EXPECT_EQ(base::As<ApiError>(deleted.error())->StatusCode, 404);

  EXPECT_EQ(Sent(),
            (Strings{R"(POST /orgs/acme/apps {"id":"shop","name":"Shop"})",
                     R"(POST /orgs/acme/apps {"id":"shop","name":"Shop","skip_environment_creation":false})",
                     "DELETE /orgs/acme/apps/shop"}));
}

TEST_F(AdaptersTest, ApplicationListNeedsEveryIdInTheAnswer) {
  Answer(200, R"([{"id":"a","org_id":"acme"},{"org_id":"acme"}])");
  base::Result<std::vector<EntityPtr>> list = api_->ListObjects("/orgs/acme/apps", "Application");
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().Message(), "failed to match an application 'orgs/acme/apps/' with its object");
  Answer(200, R"([{"id":"a","org_id":"acme"},{"id":"b","org_id":"acme"}])");
  list = api_->ListObjects("/orgs/acme", "Application");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), 2u);
}

TEST_F(AdaptersTest, EnvironmentCreateUpdateAndCheck) {
  auto env = Doc<entities::Environment>(
      R"({"apiVersion":"v","kind":"Environment","metadata":{"id":"dev","orgId":"acme","appId":"shop"},)"
      R"("entity":{"name":"Dev","type":""}})");
  Answer(201, kEnvAnswer);
  ASSERT_TRUE(api_->CreateObject(env));

  // The stored environment came from a deployment; the document does not say so.
  Answer(200, R"({"id":"dev","name":"Dev","type":"","from_deploy":{"id":"d0"}})");
  base::Result<EntityPtr> refused = api_->UpdateObject(env);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(), "cannot update an object: cannot modify entity from deploy");

  Answer(200, R"({"id":"dev","name":"Old","type":"other"})");
  EXPECT_EQ(api_->UpdateObject(env).error().Message(), "cannot update an object: cannot modify entity type");

  Answer(200, R"({"id":"dev","name":"Old","type":""})").Answer(200, kEnvAnswer);
  base::Result<EntityPtr> updated = api_->UpdateObject(env);
  ASSERT_TRUE(updated) << updated.error().Message();

  EXPECT_EQ(Sent(), (Strings{R"(POST /orgs/acme/apps/shop/envs {"id":"dev","name":"Dev","type":""})",
                             "GET /orgs/acme/apps/shop/envs/dev", "GET /orgs/acme/apps/shop/envs/dev",
                             "GET /orgs/acme/apps/shop/envs/dev",
                             R"(PATCH /orgs/acme/apps/shop/envs/dev {"name":"Dev"})"}));
}

TEST_F(AdaptersTest, EnvironmentLastDeploy) {
  Answer(200, R"({"id":"dev","name":"Dev","type":"t","created_at":"2024-05-17T09:30:00Z","created_by":"u",)"
              R"("last_deploy":{"id":"d1","env_id":"other","set_id":"s1","comment":"c",)"
              R"("created_at":"2024-05-17T09:30:00Z","status_changed_at":"2024-05-17T09:30:00Z",)"
              R"("value_set_version_id":null}})");
  base::Result<EntityPtr> env = api_->GetObject("/orgs/acme/apps/shop/envs/dev", "Environment");
  ASSERT_TRUE(env) << env.error().Message();
  const auto& last = *static_cast<const entities::Environment&>(**env).Status->LastDeploy;
  EXPECT_EQ(last.GetFullID(), "/orgs/acme/apps/shop/envs/other/deploys/d1");
  EXPECT_EQ(last.Entity.SetId, std::optional<std::string>("s1"));

  Answer(404, R"({"error":"missing"})");
  base::Result<EntityPtr> missing = api_->GetObject("/orgs/acme/apps/shop", "Environment");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Message(), "environment '/orgs/acme/apps/shop' doesn't exists: object not found");
  EXPECT_EQ(Sent(), (Strings{"GET /orgs/acme/apps/shop/envs/dev", "GET /orgs/acme/apps/shop/envs/"}));
}

TEST_F(AdaptersTest, EnvironmentTypes) {
  auto type = Doc<entities::EnvironmentType>(
      R"({"apiVersion":"v","kind":"EnvironmentType","metadata":{"id":"stg","orgId":"acme"},"entity":{"description":""}})");
  Answer(201, R"({"id":"stg","description":""})");
  base::Result<EntityPtr> created = api_->CreateObject(type);
  ASSERT_TRUE(created);
  EXPECT_EQ((*created)->GetFullID(), "/orgs/acme/env-types/stg");
  Answer(204, "");
  ASSERT_TRUE(api_->DeleteObject("/orgs/acme/env-types/stg", "EnvironmentType", false));
  EXPECT_EQ(Sent(), (Strings{R"(POST /orgs/acme/env-types {"description":"","id":"stg"})",
                             "DELETE /orgs/acme/env-types/stg"}));
}

const char* const kDeltaAnswer =
    R"({"id":"dl1","metadata":{"archived":false,"created_at":"2024-05-17T09:30:00Z","created_by":"u",)"
    R"("last_modified_at":"2024-05-17T09:30:00Z"},"modules":{"add":{},"remove":[],"update":{}},"shared":null})";

TEST_F(AdaptersTest, DeltaRequests) {
  auto delta = Doc<entities::Delta>(
      R"({"apiVersion":"v","kind":"Delta","metadata":{"orgId":"acme","appId":"shop"},"entity":{"name":"n"}})");
  // Without an environment the answer is the new ID, read back at once.
  Answer(200, "dl1", "text/plain").Answer(200, kDeltaAnswer);
  base::Result<EntityPtr> created = api_->CreateObject(delta);
  ASSERT_TRUE(created) << created.error().Message();
  EXPECT_EQ(Json(*created), R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"archived":false,)"
                            R"("modules":{"add":{},"remove":[],"update":{}}},"kind":"Delta",)"
                            R"("metadata":{"appId":"shop","id":"dl1","orgId":"acme"},)"
                            R"("status":{"created_at":"2024-05-17T09:30:00Z","created_by":"u",)"
                            R"("last_modified_at":"2024-05-17T09:30:00Z"}})");

  delta.Entity.EnvId = "dev";
  delta.Entity.Shared.emplace();
  Answer(200, kDeltaAnswer);
  ASSERT_TRUE(api_->CreateObject(delta));

  Answer(204, "");
  ASSERT_TRUE(api_->DeleteObject("/orgs/acme/apps/shop/deltas/dl1", "Delta", true));

  Strings sent = Sent();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent.at(0), R"(POST /orgs/acme/apps/shop/deltas {"metadata":{"contributers":null,"name":"n"},)"
                        R"("modules":{"add":null,"remove":null,"update":null},"shared":null})");
  EXPECT_EQ(sent.at(1), "GET /orgs/acme/apps/shop/deltas/dl1");
  EXPECT_EQ(sent.at(2),
            R"(POST /orgs/acme/apps/shop/deltas {"metadata":{"contributers":null,"env_id":"dev","name":"n"},)"
            R"("modules":{"add":null,"remove":null,"update":null},"shared":[]})");
  EXPECT_EQ(sent.at(3), "PUT /orgs/acme/apps/shop/deltas/dl1/metadata/archived true");
}

TEST_F(AdaptersTest, DeltaUpdateAndWrongModules) {
  auto delta = Doc<entities::Delta>(
      R"({"apiVersion":"v","kind":"Delta","metadata":{"id":"dl1","orgId":"acme","appId":"shop"},)"
      R"("entity":{"modules":{"remove":"x"}}})");
  Answer(200, kDeltaAnswer);
  base::Result<EntityPtr> bad = api_->UpdateObject(delta);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Message(),
            "failed to create a delta request: failed to unmarshal to request modules");

  delta.Entity.Modules = {{"add", {{"m", {{"profile", "p"}}}}}, {"other", 1}};
  Answer(200, kDeltaAnswer).Answer(200, kDeltaAnswer);
  ASSERT_TRUE(api_->UpdateObject(delta));
  EXPECT_EQ(Sent(),
            (Strings{"GET /orgs/acme/apps/shop/deltas/dl1", "GET /orgs/acme/apps/shop/deltas/dl1",
                     R"(PATCH /orgs/acme/apps/shop/deltas/dl1 [{"id":"dl1","metadata":{"contributers":null},)"
                     R"("modules":{"add":{"m":{"externals":null,"profile":"p","spec":null}},"remove":null,)"
                     R"("update":null},"shared":null}])"}));
}

TEST_F(AdaptersTest, MissingDeltasAndSetsAreCreatedWhatever404TheServiceSends) {
  for (const char* body : {R"("no such delta")", R"({"error":"NOT_FOUND","message":"Delta not found"})"}) {
    Answer(404, body);
    base::Result<EntityPtr> delta = api_->GetObject("/orgs/acme/apps/shop/deltas/dl9", "Delta");
    ASSERT_FALSE(delta) << body;
    EXPECT_EQ(delta.error().Message(),
              "delta /orgs/acme/apps/shop/deltas/dl9 does not exit: object not found");
    EXPECT_TRUE(base::Is(delta.error(), ErrObjectNotFound()));
    Answer(404, body);
    base::Result<EntityPtr> set = api_->GetObject("/orgs/acme/apps/shop/sets/s9", "Set");
    ASSERT_FALSE(set) << body;
    EXPECT_TRUE(base::Is(set.error(), ErrObjectNotFound()));
  }
}

TEST_F(AdaptersTest, Sets) {
  Answer(200, R"({"id":"s1","modules":{"m":{"profile":"p","spec":{},"externals":{},"extra":{"kind":"k"}}},)"
              R"("shared":{"a":1},"version":0})");
  base::Result<EntityPtr> set = api_->GetObject("/orgs/acme/apps/shop/sets/s1", "Set");
  ASSERT_TRUE(set) << set.error().Message();
  EXPECT_EQ(Json(*set),
            R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"modules":{"m":{"externals":{},)"
            R"("extra":{"kind":"k","message":"","pods":null,"replicas":0,"revision":0,"status":""},)"
            R"("profile":"p","spec":{}}},"shared":{"a":1},"version":0},"kind":"Set",)"
            R"("metadata":{"appId":"shop","id":"s1","orgId":"acme"}})");
  Answer(200, R"({"id":5})");
  EXPECT_EQ(api_->GetObject("/orgs/acme/apps/shop/sets/s1", "Set")
                .error()
                .Message()
                .rfind("failed to unmarshal set: ", 0),
            0u);
  EXPECT_EQ(api_->DeleteObject("/x", "Set", false).error().Message(), "kind 'Set' cdoesn't support delete");
  EXPECT_EQ(Sent(), (Strings{"GET /orgs/acme/apps/shop/sets/s1", "GET /orgs/acme/apps/shop/sets/s1"}));
}

TEST_F(AdaptersTest, Deployments) {
  auto deploy = Doc<entities::Deployment>(
      R"({"apiVersion":"v","kind":"Deployment","metadata":{"org_id":"acme","app_id":"shop","env_id":"dev"},)"
      R"("entity":{"set_id":"s1","dependency_graph_id":"g1"}})");
  Answer(201, R"({"id":"d1","env_id":"dev","set_id":"s1"})");
  ASSERT_TRUE(api_->CreateObject(deploy));
  Answer(404, R"({"error":"x"})");
  EXPECT_EQ(api_->GetObject("/orgs/acme/apps/shop/envs/dev/deploys/d9", "Deployment").error().Message(),
            "deployment 'd9' not found: object not found");
  Answer(200, "[]");
  base::Result<std::vector<EntityPtr>> none =
      api_->ListObjects("/orgs/acme/apps/shop/envs/dev/deploys", "Deployment");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(
      Sent(),
      (Strings{R"(POST /orgs/acme/apps/shop/envs/dev/deploys {"set_id":"s1","value_set_version_id":null})",
               "GET /orgs/acme/apps/shop/envs/dev/deploys/d9", "GET /orgs/acme/apps/shop/envs/dev/deploys"}));
}

TEST_F(AdaptersTest, DeploymentErrors) {
  EXPECT_EQ(api_->GetObject("/orgs/a/apps/b/envs/c/deploys/d/errors", "DeploymentError").error().Message(),
            "kind 'DeploymentError' doesn't support get");
  Answer(200,
         R"([{"code":"C","error_type":"T","message":"M","object_id":"O","scope":"S","summary":"Y","x":1}])");
  base::Result<std::vector<EntityPtr>> list =
      api_->ListObjects("/orgs/a/apps/b/envs/c/deploys/d/errors/:list", "DeploymentError");
  ASSERT_TRUE(list) << list.error().Message();
  EXPECT_EQ(Json(list->at(0)),
            R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{},"kind":"DeploymentError",)"
            R"("metadata":{"app_id":"b","deploy_id":"d","env_id":"c","org_id":"a"},)"
            R"("status":{"code":"C","error_type":"T","message":"M","object_id":"O","scope":"S",)"
            R"("summary":"Y"}})");
  EXPECT_EQ(Sent(), Strings{"GET /orgs/a/apps/b/envs/c/deploys/d/errors"});
}

const char* const kValues =
    R"([{"key":"K","value":"","description":"d","is_secret":false,"source":"app",)"
    R"("created_at":"2024-05-17T09:30:00Z","updated_at":"2024-05-17T09:30:00Z"},)"
    R"({"key":"S","value":"","description":"","is_secret":true,"secret_key":"k1","secret_store_id":"st",)"
    R"("source":"app","created_at":"2024-05-17T09:30:00Z","updated_at":"2024-05-17T09:30:00Z"}])";

TEST_F(AdaptersTest, ValuesAtBothLevels) {
  Answer(200, kValues);
  base::Result<EntityPtr> env_level = api_->GetObject("/orgs/acme/apps/shop/envs/dev/values/S", "Value");
  ASSERT_TRUE(env_level) << env_level.error().Message();
  EXPECT_EQ(Json(*env_level),
            R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"description":"",)"
            R"("is_secret":true,"secret_ref":{"ref":"k1","store":"st"},"value":""},"kind":"Value",)"
            R"("metadata":{"appId":"shop","envId":"dev","key":"S","orgId":"acme"},)"
            R"("status":{"created_at":"2024-05-17T09:30:00Z","source":"app",)"
            R"("updated_at":"2024-05-17T09:30:00Z"}})");
  Answer(200, kValues);
  base::Result<EntityPtr> missing = api_->GetObject("/orgs/acme/apps/shop/values/NOPE", "Value");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Message(),
            "value '/orgs/acme/apps/shop/values/NOPE' doesn't exists: object not found");
  Answer(404, R"({"message":"gone"})");
  base::Status deleted = api_->DeleteObject("/orgs/acme/apps/shop/values/K", "Value", true);
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error().Message(),
            "delete value request returned unexpected status code\n"
            "response status code: 404 Not Found\nresponse body: {\"message\":\"gone\"}");
  EXPECT_EQ(Sent(), (Strings{"GET /orgs/acme/apps/shop/envs/dev/values", "GET /orgs/acme/apps/shop/values",
                             "DELETE /orgs/acme/apps/shop/values/K"}));
}

TEST_F(AdaptersTest, ValueCreateBodies) {
  const char* const created = R"({"key":"K","is_secret":true,"source":"app"})";
  auto value = Doc<entities::Value>(
      R"({"apiVersion":"v","kind":"Value","metadata":{"key":"K","orgId":"acme","appId":"shop"},)"
      R"("entity":{"description":"d","is_secret":true,"secret_ref":{"store":"st","value":"pw"}}})");
  Answer(201, created);
  ASSERT_TRUE(api_->CreateObject(value));
  value.Entity.IsSecret = false;
  value.Entity.Value = "plain";
  value.Metadata.EnvId = "dev";
  Answer(201, created);
  ASSERT_TRUE(api_->CreateObject(value));
  value.Entity.IsSecret = true;
  value.Entity.SecretRef.reset();
  value.Entity.Value.reset();
  Answer(201, created);
  ASSERT_TRUE(api_->CreateObject(value));
  // A secret given as a plain value would be stored empty: refused before sending.
  value.Entity.Value = "pw";
  base::Result<EntityPtr> refused = api_->CreateObject(value);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(),
            "value 'K' is a secret: give its content as secret_ref.value, not as value");
  EXPECT_EQ(Sent(),
            (Strings{R"(POST /orgs/acme/apps/shop/values {"description":"d","is_secret":true,"key":"K",)"
                     R"("secret_ref":{"store":"st","value":"pw"},"value":null})",
                     R"(POST /orgs/acme/apps/shop/envs/dev/values {"description":"d","is_secret":false,)"
                     R"("key":"K","secret_ref":null,"value":"plain"})",
                     R"(POST /orgs/acme/apps/shop/envs/dev/values {"description":"d","is_secret":true,)"
                     R"("key":"K","secret_ref":null,"value":null})"}));
}

TEST_F(AdaptersTest, ValueUpdatesKeepTheSecretSetting) {
  auto value = Doc<entities::Value>(
      R"({"apiVersion":"v","kind":"Value","metadata":{"key":"S","orgId":"acme","appId":"shop","envId":"dev"},)"
      R"("entity":{"description":"new","secret_ref":{"value":"pw2"}}})");
  Answer(200, kValues).Answer(200, R"({"key":"S","is_secret":true})");
  base::Result<EntityPtr> updated = api_->CreateOrUpdateObject(value);
  ASSERT_TRUE(updated) << updated.error().Message();
  value.Entity.IsSecret = false;
  Answer(200, kValues);
  EXPECT_EQ(api_->UpdateObject(value).error().Message(),
            "cannot update an object: cannot modify entity is secret");
  EXPECT_EQ(Sent(), (Strings{"GET /orgs/acme/apps/shop/envs/dev/values",
                             R"(PUT /orgs/acme/apps/shop/envs/dev/values/S {"description":"new",)"
                             R"("secret_ref":{"value":"pw2"},"value":null})",
                             "GET /orgs/acme/apps/shop/envs/dev/values"}));
}

TEST_F(AdaptersTest, CallFailuresAndAnswersWithoutJson) {
  Answer(200, "not json", "text/plain");
  base::Result<EntityPtr> got = api_->GetObject("/orgs/acme/apps/shop", "Application");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(), "failed to get an application: the answer holds no JSON body");
  Answer(200, "{", "application/json");
  got = api_->GetObject("/orgs/acme/apps/shop", "Application");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message().rfind("failed to get an application: ", 0), 0u);
}

}  // namespace
}  // namespace tvx::tarvex
