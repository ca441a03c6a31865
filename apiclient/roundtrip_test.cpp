// One round trip per area through the entry client, libcurl and a fake
// service on 127.0.0.1: what goes on the wire and what comes back decoded.
#include <gtest/gtest.h>

#include "apiclient/apiclient.hpp"
#include "apiclient/client/apps.hpp"
#include "apiclient/client/catalogue.hpp"
#include "apiclient/client/identity.hpp"
#include "apiclient/client/pipelines.hpp"
#include "apiclient/client/resources.hpp"
#include "base/http/curl_doer.hpp"
#include "base/json/json.hpp"
#include "test/harness/fake_service.hpp"

namespace apiclient {
namespace {

using harness::FakeService;
using harness::Reply;

// Each test gets its own service and client. It registers the expected call, makes it, then checks
// the decoded answer and, through Only, the recorded request.
class RoundTrip : public ::testing::Test {
 protected:
  RoundTrip() {
    config_.Token = "t1";
    config_.InternalApp = "A";
    // The extra path segment shows that the client keeps a base path: a call for /orgs/o1/apps
    // must arrive at /base/orgs/o1/apps.
    config_.URL = service_.Url() + "/base";
    config_.Client = std::make_shared<base::http::CurlDoer>();
    client_ = *NewClient(config_);
  }

  // The one request the service saw, with the two headers every request carries.
  harness::RecordedRequest Only() {
    std::vector<harness::RecordedRequest> seen = service_.Requests();
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(service_.Unmet().empty());
    // EXPECT does not stop the test, so an empty list must leave here before seen[0] is read.
    if (seen.empty()) return {};
    EXPECT_EQ(seen[0].headers.Values("Authorization"), std::vector<std::string>{"Bearer t1"});
    EXPECT_EQ(seen[0].headers.Values("Tarvex-User-Agent"),
              std::vector<std::string>{"app A; sdk tarvex-autogen/latest"});
    return seen[0];
  }

  // Declared first and so destroyed last: the service is still there while the client goes away.
  FakeService service_;
  Config config_;
  std::shared_ptr<Client> client_;
  client::Context ctx_;
};

TEST_F(RoundTrip, ApplicationsWithABodyUnderTheBasePath) {
  service_.Expect(
      "POST", "/base/orgs/o1/apps",
      Reply::Json(201, R"({"id":"a1","name":"App","envs":[{"id":"dev","name":"Dev","type":"development"}],)"
                       R"("status_changed_at":"2024-01-02T10:20:03Z"})"));
  client::ApplicationCreationRequest body;
  body.Id = "a1";
  body.Name = "App";
  auto r = client_->CreateApplicationWithResponse(ctx_, "o1", body);
  // ASSERT ends the test here on failure, since the lines below dereference the result.
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(r->StatusCode(), 201);
  ASSERT_TRUE(r->JSON201);
  EXPECT_EQ(r->JSON201->Name, "App");
  EXPECT_EQ((*r->JSON201->Envs)[0].Type, "development");
  harness::RecordedRequest req = Only();
  // The members left unset do not appear, not even as null.
  EXPECT_EQ(req.body, R"({"id":"a1","name":"App"})");
  EXPECT_EQ(req.headers.Get("Content-Type"), "application/json");
}

TEST_F(RoundTrip, IdentityCurrentUser) {
  // 12345678901234567890 is above the largest signed 64-bit integer and has more digits than a
  // double keeps, so it comes back unchanged only if the number is held exactly.
  service_.Expect(
      "GET", "/base/current-user",
      Reply::Json(200,
                  R"({"id":"u1","roles":{"/orgs/o1":"manager"},"properties":{"n":12345678901234567890}})"));
  auto r = client_->GetCurrentUserWithResponse(ctx_);
  ASSERT_TRUE(r && r->JSON200);
  EXPECT_EQ(r->JSON200->Roles->at("/orgs/o1"), "manager");
  EXPECT_EQ(*base::json::Marshal(r->JSON200->Properties), R"({"n":12345678901234567890})");
  EXPECT_EQ(Only().body, "");
}

// The slash inside the id a/b must travel as %2F, or it would split the id into two path segments.
// Deleted is set to false, which differs from unset, so it is still sent.
TEST_F(RoundTrip, ResourcesQueryAndEscapedSegment) {
  service_.Expect(
      "GET", "/base/orgs/o1/resources/defs/a%2Fb?deleted=false",
      Reply::Json(200, R"({"id":"a/b","is_default":true,"created_at":"2024-01-02T10:20:03.5Z"})"));
  client::GetResourceDefinitionParams p;
  p.Deleted = false;
  auto r = client_->GetResourceDefinitionWithResponse(ctx_, "o1", "a/b", &p);
  ASSERT_TRUE(r && r->JSON200) << (r ? r->Body : r.error().Message());
  EXPECT_EQ(r->JSON200->Id, "a/b");
  EXPECT_TRUE(r->JSON200->IsDefault);
  // The fraction .5 of a second is 500,000,000 nanoseconds.
  EXPECT_EQ(r->JSON200->CreatedAt.Nanosecond(), 500000000);
  Only();
}

TEST_F(RoundTrip, PipelinesUnionBodyAndHeaderParameter) {
  service_.Expect("POST", "/base/orgs/o1/apps/a1/pipeline-runs",
                  Reply::Json(201, R"({"id":"r1","pipeline_id":"p1","status":"queued"})"));
  client::PipelineRunCreateByTriggerCriteriaBody body;
  client::PipelineRunCreateByDeploymentRequestCriteriaBody v;
  v.EnvId = "dev";
  v.DeltaId = "d1";
  // Set but empty, so it must still appear in the body, as an empty string.
  v.Comment = "";
  // Puts the variant into the union body. The test does not set the trigger member that the JSON
  // below expects, so it has to be added on the way.
  ASSERT_TRUE(body.FromPipelineRunCreateByDeploymentRequestCriteriaBody(v));
  client::CreatePipelineRunByTriggerCriteriaParams p;
  p.IdempotencyKey = "k1";
  auto r = client_->CreatePipelineRunByTriggerCriteriaWithResponse(ctx_, "o1", "a1", &p, body);
  ASSERT_TRUE(r && r->JSON201);
  EXPECT_EQ(r->JSON201->Status, "queued");
  harness::RecordedRequest req = Only();
  EXPECT_EQ(req.body, R"({"comment":"","delta_id":"d1","env_id":"dev","trigger":"deployment_request"})");
  EXPECT_EQ(req.headers.Get("Idempotency-Key"), "k1");
}

// The blank in the version id travels as %20. The YAML answer must fill YAML200 and leave JSON200
// empty, although both belong to status 200.
TEST_F(RoundTrip, CatalogueYamlAnswerAndQualifiedId) {
  harness::Reply yaml;
  yaml.status = 200;
  yaml.headers.Add("Content-Type", "application/x-yaml");
  yaml.body = "modules:\n  web:\n    image: busybox\nshared: {}\n";
  service_.Expect("GET", "/base/orgs/o1/artefact-versions/v%201/workload-deployment-set", yaml);
  client::GetWorkloadArtefactVersionDeploymentSetParams p;
  p.Accept = "application/x-yaml";
  auto r = client_->GetWorkloadArtefactVersionDeploymentSetWithResponse(ctx_, "o1", "v 1", &p);
  ASSERT_TRUE(r && r->YAML200);
  EXPECT_FALSE(r->JSON200);
  // Writing the decoded YAML as JSON gives one exact text to compare, free of YAML layout.
  EXPECT_EQ(*base::json::Marshal(r->YAML200->Modules), R"({"web":{"image":"busybox"}})");
  EXPECT_EQ(Only().headers.Get("Accept"), "application/x-yaml");
}

}  // namespace
}  // namespace apiclient
