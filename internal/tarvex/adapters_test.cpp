// The adapters through CrudApi, over the real client and a scripted sender:
// what each operation sends, and what it makes of each answer.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "apiclient/client/construct.hpp"
#include "base/json/writer.hpp"
#include "internal/entities/entities.hpp"
#include "internal/tarvex/adapter.hpp"
#include "internal/tarvex/errors.hpp"
#include "internal/tarvex/tarvex.hpp"

namespace tvx::tarvex {
namespace {

using entities::EntityPtr;
using Strings = std::vector<std::string>;

constexpr std::string_view kServer = "http://svc";

// Takes the place of the network below the real client. Answers are handed out by position in the
// queue and are not matched to a method or path, so a test must queue them in the order the
// adapter sends its requests. What was really asked is checked afterwards through the log.
class ScriptedSender final : public base::http::Doer {
 public:
  // Consumed from the front, one per request. An answer left over from one call would be given to
  // the next one, so the number queued has to match the number of requests expected.
  std::deque<base::http::Response> replies;
  // One text per request: method, path with query and, if there is one, the body, separated by
  // spaces, as in "PATCH /orgs/acme/apps/shop/envs/dev {"name":"Dev"}".
  Strings sent;

  // Logs the request first and picks the answer second, so a request that nobody scripted still
  // shows up in the log.
  base::Result<base::http::Response> Do(base::http::Request& r) override {
    base::Result<std::string_view> body = r.body.Buffer();
    std::string line = r.method + " " + r.url.substr(kServer.size());
    // A body that cannot be buffered or is empty adds nothing, not even a trailing space, which is
    // why a read is logged as plain "GET /orgs".
    if (body && !body->empty()) line += " " + std::string(*body);
    sent.push_back(std::move(line));
    // An unscripted request gets a bare 500 here, because front() on an empty deque is undefined
    // behaviour. The adapter then reports a failure, and tests can also rely on this when they
    // want a read to fail.
    if (replies.empty())
      return base::http::Response{.status_code = 500, .reason = "", .headers = {}, .body = ""};
    // The answer is moved out before pop_front destroys the element it lives in.
    base::http::Response rsp = std::move(replies.front());
    replies.pop_front();
    return rsp;
  }
};

// GoogleTest builds a new fixture for each test, so queue and log start empty. The fixture and the
// client share one sender: the test scripts and inspects it through sender_ while api_ sends
// through it.
class AdaptersTest : public ::testing::Test {
 public:
  // Member initializers run before this body, so sender_ already points to a sender when it is
  // handed to the client.
  AdaptersTest() {
    auto client =
        apiclient::client::NewClientWithResponses(kServer, {apiclient::client::WithHTTPClient(sender_)});
    api_ = NewTarvexAPI(std::move(*client));
  }

  // Queues an answer.
  AdaptersTest& Answer(int status, std::string body, std::string type = "application/json") {
    base::http::Headers headers;
    // An empty type leaves the header out altogether, which differs from sending it with an empty
    // value.
    if (!type.empty()) headers.Add("Content-Type", type);
    sender_->replies.push_back(
        {.status_code = status, .reason = "", .headers = headers, .body = std::move(body)});
    // Returning the fixture allows chaining, which reads in sending order: Answer(200,
    // stored).Answer(200, changed) scripts an update that first reads and then writes.
    return *this;
  }

 protected:
  // Hands over the log and leaves an empty one behind, so a check covers just the requests since
  // the previous call. A second call in a row yields an empty list; keep the result in a variable
  // if it is needed twice.
  Strings Sent() { return std::exchange(sender_->sent, {}); }

  // Gives the whole entity as text, so a comparison also catches fields that should have been left
  // out. Keys come out in alphabetical order and the expected texts must be written that way. The
  // pointer must not be null.
  static std::string Json(const EntityPtr& e) { return base::json::Marshal(*e).value(); }

  // Builds an entity the way a user's document would. It uses EXPECT_TRUE because the ASSERT
  // macros return without a value and do not compile in a function that returns T. A document that
  // fails to parse therefore marks the test failed but lets it run on.
  template <class T>
  static T Doc(std::string json) {
    // Value-initialized, so fields that the document does not name hold their defaults and not
    // leftover memory.
    T out{};
    EXPECT_TRUE(base::json::Unmarshal(json, out)) << json;
    return out;
  }

  // Kept as a shared pointer beside the client's use of it, so tests can go on queueing answers
  // after api_ has been built.
  std::shared_ptr<ScriptedSender> sender_ = std::make_shared<ScriptedSender>();
  std::shared_ptr<CrudApi> api_;
};

// Serves as the answer both to the create and to the PATCH of an environment.
const char* const kEnvAnswer =
    R"({"id":"dev","name":"Dev","type":"development","created_at":"2024-05-17T09:30:00Z","created_by":"u",)"
    R"("status":"active","status_changed_at":"2024-05-17T09:30:00Z"})";

TEST_F(AdaptersTest, OrganizationsAreOnlyRead) {
  // On a read, a 404 becomes an error that wraps ErrObjectNotFound, so callers can test for it
  // with Is while the text quotes the full ID.
  Answer(404, R"({"error":"x"})");
  base::Result<EntityPtr> got = api_->GetObject("/orgs/acme", "Organization");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(), "organization '/orgs/acme' doesn't exists: object not found");
  EXPECT_TRUE(base::Is(got.error(), ErrObjectNotFound()));

  // The null created_at must not fail the list: it reads as the zero time, printed as
  // 0001-01-01T00:00:00Z.
  Answer(200, R"([{"id":"acme","name":"Acme","created_at":null,"created_by":"u"}])");
  // Organizations have nothing above them, so the parent path is empty and the request goes to
  // /orgs.
  base::Result<std::vector<EntityPtr>> list = api_->ListObjects("", "Organization");
  ASSERT_TRUE(list) << list.error().Message();
  EXPECT_EQ(Json(list->at(0)), R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"name":"Acme"},)"
                               R"("kind":"Organization","metadata":{"id":"acme"},)"
                               R"("status":{"created_at":"0001-01-01T00:00:00Z","created_by":"u"}})");
  // Create and delete are refused by kind before anything is sent. The log below holds the two
  // reads and nothing else.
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
  // The answer deliberately disagrees with the request ("acme" against "from-answer") to show
  // which of the two ends up in the entity.
  Answer(201,
         R"({"id":"shop","name":"Shop","org_id":"from-answer","created_at":"last week","created_by":"u"})");
  base::Result<EntityPtr> created = api_->CreateObject(app);
  ASSERT_TRUE(created) << created.error().Message();
  // The organization comes from the answer, and a time that does not read is no time.
  EXPECT_EQ(Json(*created), R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"name":"Shop"},)"
                            R"("kind":"Application","metadata":{"id":"shop","orgId":"from-answer"},)"
                            R"("status":{"created_at":"0001-01-01T00:00:00Z","created_by":"u"}})");

  // Without annotations the request has no skip_environment_creation key. Once they are set the
  // key is sent even when it is false, as the two logged POST bodies show.
  app.Metadata.Annotations = entities::ApplicationMetadataAnnotations{false};
  // Creating an application expects 201. A 200 with a readable body is still a failure, and the
  // error text carries both the status and the body.
  Answer(200, R"({"id":"shop"})");
  base::Result<EntityPtr> wrong = api_->CreateObject(app);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().Message(),
            "create application request returned unexpected status code\n"
            "response status code: 200 Request to API responded with 200\nresponse body: {\"id\":\"shop\"}");
  // The typed error gives callers the status code without parsing the text. The null check has to
  // be an ASSERT, since the next line dereferences the pointer.
  ASSERT_NE(base::As<ApiError>(wrong.error()), nullptr);
  EXPECT_EQ(base::As<ApiError>(wrong.error())->StatusCode, 200);

  // Deleting differs from reading: a 404 here stays an ApiError with its status code and is not
  // turned into ErrObjectNotFound.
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
  // The second entry has no id. The list fails as a whole instead of dropping the entry, and the
  // message shows the path that an empty application ID leaves: "orgs/acme/apps/".
  Answer(200, R"([{"id":"a","org_id":"acme"},{"org_id":"acme"}])");
  base::Result<std::vector<EntityPtr>> list = api_->ListObjects("/orgs/acme/apps", "Application");
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().Message(), "failed to match an application 'orgs/acme/apps/' with its object");
  Answer(200, R"([{"id":"a","org_id":"acme"},{"id":"b","org_id":"acme"}])");
  // The parent may be given as the organization itself or, as above, with the trailing /apps.
  list = api_->ListObjects("/orgs/acme", "Application");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), 2u);
}

TEST_F(AdaptersTest, EnvironmentCreateUpdateAndCheck) {
  // The empty type is a value of its own: it is sent as "type":"" on create and compared with the
  // stored type on update.
  auto env = Doc<entities::Environment>(
      R"({"apiVersion":"v","kind":"Environment","metadata":{"id":"dev","orgId":"acme","appId":"shop"},)"
      R"("entity":{"name":"Dev","type":""}})");
  Answer(201, kEnvAnswer);
  ASSERT_TRUE(api_->CreateObject(env));

  // The stored environment came from a deployment; the document does not say so.
  Answer(200, R"({"id":"dev","name":"Dev","type":"","from_deploy":{"id":"d0"}})");
  // An update reads the stored object first and compares it with the document. The mismatch is
  // found at that point, so one queued answer is enough.
  base::Result<EntityPtr> refused = api_->UpdateObject(env);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(), "cannot update an object: cannot modify entity from deploy");

  // The stored type "other" differs from the document's empty one, and a type cannot change, so
  // this update also stops after its read.
  Answer(200, R"({"id":"dev","name":"Old","type":"other"})");
  EXPECT_EQ(api_->UpdateObject(env).error().Message(), "cannot update an object: cannot modify entity type");

  // Now only the name differs. The first answer serves the read and the second the PATCH.
  Answer(200, R"({"id":"dev","name":"Old","type":""})").Answer(200, kEnvAnswer);
  base::Result<EntityPtr> updated = api_->UpdateObject(env);
  ASSERT_TRUE(updated) << updated.error().Message();

  // Three updates give three GETs but a single PATCH, so the two refused ones wrote nothing. The
  // PATCH body holds the name alone.
  EXPECT_EQ(Sent(), (Strings{R"(POST /orgs/acme/apps/shop/envs {"id":"dev","name":"Dev","type":""})",
                             "GET /orgs/acme/apps/shop/envs/dev", "GET /orgs/acme/apps/shop/envs/dev",
                             "GET /orgs/acme/apps/shop/envs/dev",
                             R"(PATCH /orgs/acme/apps/shop/envs/dev {"name":"Dev"})"}));
}

TEST_F(AdaptersTest, EnvironmentLastDeploy) {
  // The nested deployment names environment "other" although "dev" was asked for. Its null
  // value_set_version_id must be accepted.
  Answer(200, R"({"id":"dev","name":"Dev","type":"t","created_at":"2024-05-17T09:30:00Z","created_by":"u",)"
              R"("last_deploy":{"id":"d1","env_id":"other","set_id":"s1","comment":"c",)"
              R"("created_at":"2024-05-17T09:30:00Z","status_changed_at":"2024-05-17T09:30:00Z",)"
              R"("value_set_version_id":null}})");
  base::Result<EntityPtr> env = api_->GetObject("/orgs/acme/apps/shop/envs/dev", "Environment");
  ASSERT_TRUE(env) << env.error().Message();
  // The cast relies on the kind asked for above being Environment. The reference points into the
  // entity that env owns, so env has to stay alive while last is used.
  const auto& last = *static_cast<const entities::Environment&>(**env).Status->LastDeploy;
  // Organization and application come from the requested path, while the environment is the
  // deployment's own env_id.
  EXPECT_EQ(last.GetFullID(), "/orgs/acme/apps/shop/envs/other/deploys/d1");
  EXPECT_EQ(last.Entity.SetId, std::optional<std::string>("s1"));

  Answer(404, R"({"error":"missing"})");
  // The path stops at the application, so the environment ID is empty and the request ends in
  // "envs/". The 404 to that request is reported with the path as the caller gave it.
  base::Result<EntityPtr> missing = api_->GetObject("/orgs/acme/apps/shop", "Environment");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Message(), "environment '/orgs/acme/apps/shop' doesn't exists: object not found");
  EXPECT_EQ(Sent(), (Strings{"GET /orgs/acme/apps/shop/envs/dev", "GET /orgs/acme/apps/shop/envs/"}));
}

TEST_F(AdaptersTest, EnvironmentTypes) {
  // The empty description is sent as "description":"" and not left out.
  auto type = Doc<entities::EnvironmentType>(
      R"({"apiVersion":"v","kind":"EnvironmentType","metadata":{"id":"stg","orgId":"acme"},"entity":{"description":""}})");
  Answer(201, R"({"id":"stg","description":""})");
  // The answer holds no organization. The full ID can still be built because "acme" is taken over
  // from the request.
  base::Result<EntityPtr> created = api_->CreateObject(type);
  ASSERT_TRUE(created);
  EXPECT_EQ((*created)->GetFullID(), "/orgs/acme/env-types/stg");
  // A 204 without a body is a successful delete; nothing is parsed from it.
  Answer(204, "");
  ASSERT_TRUE(api_->DeleteObject("/orgs/acme/env-types/stg", "EnvironmentType", false));
  EXPECT_EQ(Sent(), (Strings{R"(POST /orgs/acme/env-types {"description":"","id":"stg"})",
                             "DELETE /orgs/acme/env-types/stg"}));
}

// The service nests archived and the times under metadata. In the entity, archived moves to the
// entity part and the times to the status.
const char* const kDeltaAnswer =
    R"({"id":"dl1","metadata":{"archived":false,"created_at":"2024-05-17T09:30:00Z","created_by":"u",)"
    R"("last_modified_at":"2024-05-17T09:30:00Z"},"modules":{"add":{},"remove":[],"update":{}},"shared":null})";

TEST_F(AdaptersTest, DeltaRequests) {
  auto delta = Doc<entities::Delta>(
      R"({"apiVersion":"v","kind":"Delta","metadata":{"orgId":"acme","appId":"shop"},"entity":{"name":"n"}})");
  // Without an environment the answer is the new ID, read back at once.
  Answer(200, "dl1", "text/plain").Answer(200, kDeltaAnswer);
  // Two requests stand behind this one call, a POST answered with plain text "dl1" and a GET for
  // that ID. The entity is built from the second answer.
  base::Result<EntityPtr> created = api_->CreateObject(delta);
  ASSERT_TRUE(created) << created.error().Message();
  // The document's name "n" is absent because the stored delta that was read back has none. The
  // null shared part is left out too.
  EXPECT_EQ(Json(*created), R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"archived":false,)"
                            R"("modules":{"add":{},"remove":[],"update":{}}},"kind":"Delta",)"
                            R"("metadata":{"appId":"shop","id":"dl1","orgId":"acme"},)"
                            R"("status":{"created_at":"2024-05-17T09:30:00Z","created_by":"u",)"
                            R"("last_modified_at":"2024-05-17T09:30:00Z"}})");

  // With an environment set, the POST is answered with the delta itself, so there is one request
  // and no read afterwards.
  delta.Entity.EnvId = "dev";
  // An empty list is not the same as no list: this one is sent as "shared":[], whereas the first
  // create, where it was unset, sent "shared":null.
  delta.Entity.Shared.emplace();
  Answer(200, kDeltaAnswer);
  ASSERT_TRUE(api_->CreateObject(delta));

  Answer(204, "");
  // Deleting a delta with true as last argument sends no DELETE. It archives the delta by a PUT
  // whose whole body is the JSON value true.
  ASSERT_TRUE(api_->DeleteObject("/orgs/acme/apps/shop/deltas/dl1", "Delta", true));

  // Sent empties the log, so the result is kept here for the separate checks below.
  Strings sent = Sent();
  // The count is asserted first; with fewer entries, at() would throw instead of reporting a plain
  // mismatch.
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
  // The remove entry has to be a list, and here it is a text. The document itself parses, since
  // modules are converted to their typed form later, when the request is built.
  auto delta = Doc<entities::Delta>(
      R"({"apiVersion":"v","kind":"Delta","metadata":{"id":"dl1","orgId":"acme","appId":"shop"},)"
      R"("entity":{"modules":{"remove":"x"}}})");
  // The stored delta is read before the request is built, so the failed conversion costs one GET
  // and no PATCH is sent.
  Answer(200, kDeltaAnswer);
  base::Result<EntityPtr> bad = api_->UpdateObject(delta);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Message(),
            "failed to create a delta request: failed to unmarshal to request modules");

  // The nested pairs build {"add":{"m":{"profile":"p"}},"other":1}. The key other has no place in
  // a request and is dropped, and the parts of module m that are not given go out as null.
  delta.Entity.Modules = {{"add", {{"m", {{"profile", "p"}}}}}, {"other", 1}};
  Answer(200, kDeltaAnswer).Answer(200, kDeltaAnswer);
  ASSERT_TRUE(api_->UpdateObject(delta));
  // The first GET belongs to the refused update, the second GET and the PATCH to the good one. The
  // PATCH body is a list with the delta as its one element.
  EXPECT_EQ(Sent(),
            (Strings{"GET /orgs/acme/apps/shop/deltas/dl1", "GET /orgs/acme/apps/shop/deltas/dl1",
                     R"(PATCH /orgs/acme/apps/shop/deltas/dl1 [{"id":"dl1","metadata":{"contributers":null},)"
                     R"("modules":{"add":{"m":{"externals":null,"profile":"p","spec":null}},"remove":null,)"
                     R"("update":null},"shared":null}])"}));
}

TEST_F(AdaptersTest, MissingDeltasAndSetsAreCreatedWhatever404TheServiceSends) {
  // One body is a bare JSON text and the other an object. Both must give the same result, so it is
  // the status that decides and not the shape of the body.
  for (const char* body : {R"("no such delta")", R"({"error":"NOT_FOUND","message":"Delta not found"})"}) {
    Answer(404, body);
    base::Result<EntityPtr> delta = api_->GetObject("/orgs/acme/apps/shop/deltas/dl9", "Delta");
    ASSERT_FALSE(delta) << body;
    EXPECT_EQ(delta.error().Message(),
              "delta /orgs/acme/apps/shop/deltas/dl9 does not exit: object not found");
    EXPECT_TRUE(base::Is(delta.error(), ErrObjectNotFound()));
    // The delta read has used up the first answer, so the set read needs its own.
    Answer(404, body);
    base::Result<EntityPtr> set = api_->GetObject("/orgs/acme/apps/shop/sets/s9", "Set");
    ASSERT_FALSE(set) << body;
    EXPECT_TRUE(base::Is(set.error(), ErrObjectNotFound()));
  }
}

TEST_F(AdaptersTest, Sets) {
  // The module's extra part names just a kind. Its other fields appear in the result with their
  // defaults, such as "replicas":0 and "pods":null. Version 0 is printed as well, not treated as
  // missing.
  Answer(200, R"({"id":"s1","modules":{"m":{"profile":"p","spec":{},"externals":{},"extra":{"kind":"k"}}},)"
              R"("shared":{"a":1},"version":0})");
  base::Result<EntityPtr> set = api_->GetObject("/orgs/acme/apps/shop/sets/s1", "Set");
  ASSERT_TRUE(set) << set.error().Message();
  EXPECT_EQ(Json(*set),
            R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"modules":{"m":{"externals":{},)"
            R"("extra":{"kind":"k","message":"","pods":null,"replicas":0,"revision":0,"status":""},)"
            R"("profile":"p","spec":{}}},"shared":{"a":1},"version":0},"kind":"Set",)"
            R"("metadata":{"appId":"shop","id":"s1","orgId":"acme"}})");
  // Valid JSON of the wrong type: the ID is a number. The check compares the start of the message,
  // since rfind with position 0 matches there or nowhere, and the rest is the detail of the parse
  // error.
  Answer(200, R"({"id":5})");
  EXPECT_EQ(api_->GetObject("/orgs/acme/apps/shop/sets/s1", "Set")
                .error()
                .Message()
                .rfind("failed to unmarshal set: ", 0),
            0u);
  // The refusal depends on the kind alone. The path "/x" fits no set, yet the message is about the
  // operation, and no request follows.
  EXPECT_EQ(api_->DeleteObject("/x", "Set", false).error().Message(), "kind 'Set' cdoesn't support delete");
  EXPECT_EQ(Sent(), (Strings{"GET /orgs/acme/apps/shop/sets/s1", "GET /orgs/acme/apps/shop/sets/s1"}));
}

TEST_F(AdaptersTest, Deployments) {
  // This kind spells its metadata keys with underscores. The dependency_graph_id is accepted in
  // the document but is not part of the request, while the missing value set version is sent as
  // null.
  auto deploy = Doc<entities::Deployment>(
      R"({"apiVersion":"v","kind":"Deployment","metadata":{"org_id":"acme","app_id":"shop","env_id":"dev"},)"
      R"("entity":{"set_id":"s1","dependency_graph_id":"g1"}})");
  Answer(201, R"({"id":"d1","env_id":"dev","set_id":"s1"})");
  ASSERT_TRUE(api_->CreateObject(deploy));
  // The message names the last part of the path, 'd9', where the application and environment
  // messages quote the full ID.
  Answer(404, R"({"error":"x"})");
  EXPECT_EQ(api_->GetObject("/orgs/acme/apps/shop/envs/dev/deploys/d9", "Deployment").error().Message(),
            "deployment 'd9' not found: object not found");
  // An empty array is a success with no entities, which callers must be able to tell from a failed
  // list.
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
  // Deployment errors can be listed but not read singly, so this fails without a request.
  EXPECT_EQ(api_->GetObject("/orgs/a/apps/b/envs/c/deploys/d/errors", "DeploymentError").error().Message(),
            "kind 'DeploymentError' doesn't support get");
  // The unknown key x is ignored. The error's fields all land in the status, and the four IDs of
  // the metadata are cut from the path because the answer does not hold them.
  Answer(200,
         R"([{"code":"C","error_type":"T","message":"M","object_id":"O","scope":"S","summary":"Y","x":1}])");
  // The trailing "/:list" marker is removed before the request, as the logged path shows.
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

// One plain value and one secret. A single value is looked up in such a list, so several tests
// share this one.
const char* const kValues =
    R"([{"key":"K","value":"","description":"d","is_secret":false,"source":"app",)"
    R"("created_at":"2024-05-17T09:30:00Z","updated_at":"2024-05-17T09:30:00Z"},)"
    R"({"key":"S","value":"","description":"","is_secret":true,"secret_key":"k1","secret_store_id":"st",)"
    R"("source":"app","created_at":"2024-05-17T09:30:00Z","updated_at":"2024-05-17T09:30:00Z"}])";

TEST_F(AdaptersTest, ValuesAtBothLevels) {
  // The request asks for all values of the environment and then picks key S from the answer. The
  // answer's secret_key and secret_store_id become ref and store in secret_ref.
  Answer(200, kValues);
  base::Result<EntityPtr> env_level = api_->GetObject("/orgs/acme/apps/shop/envs/dev/values/S", "Value");
  ASSERT_TRUE(env_level) << env_level.error().Message();
  EXPECT_EQ(Json(*env_level),
            R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"description":"",)"
            R"("is_secret":true,"secret_ref":{"ref":"k1","store":"st"},"value":""},"kind":"Value",)"
            R"("metadata":{"appId":"shop","envId":"dev","key":"S","orgId":"acme"},)"
            R"("status":{"created_at":"2024-05-17T09:30:00Z","source":"app",)"
            R"("updated_at":"2024-05-17T09:30:00Z"}})");
  // Here the service answers 200, but no entry has the key. The adapter itself turns that into the
  // not-found error.
  Answer(200, kValues);
  base::Result<EntityPtr> missing = api_->GetObject("/orgs/acme/apps/shop/values/NOPE", "Value");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Message(),
            "value '/orgs/acme/apps/shop/values/NOPE' doesn't exists: object not found");
  // As with applications, a delete answered with 404 is an error that shows status and body, not
  // the not-found text used for reads.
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
  // The answer plays no part in the checks below, which look at what was sent.
  const char* const created = R"({"key":"K","is_secret":true,"source":"app"})";
  // The content of a secret travels in secret_ref.value. The plain value field is then sent as
  // null.
  auto value = Doc<entities::Value>(
      R"({"apiVersion":"v","kind":"Value","metadata":{"key":"K","orgId":"acme","appId":"shop"},)"
      R"("entity":{"description":"d","is_secret":true,"secret_ref":{"store":"st","value":"pw"}}})");
  Answer(201, created);
  ASSERT_TRUE(api_->CreateObject(value));
  // The secret_ref is still set in the entity, but the body of a value that is not secret carries
  // "secret_ref":null. Setting EnvId moves the request to the path below envs/dev.
  value.Entity.IsSecret = false;
  value.Entity.Value = "plain";
  value.Metadata.EnvId = "dev";
  Answer(201, created);
  ASSERT_TRUE(api_->CreateObject(value));
  // A secret with neither a reference nor a value is accepted, and both fields go out as null.
  value.Entity.IsSecret = true;
  value.Entity.SecretRef.reset();
  value.Entity.Value.reset();
  Answer(201, created);
  ASSERT_TRUE(api_->CreateObject(value));
  // A secret given as a plain value would be stored empty: refused before sending.
  value.Entity.Value = "pw";
  // No answer is queued for this call, and the log below has three entries for four creates.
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
  // The document leaves is_secret unset, which means that the stored setting is accepted as it is.
  auto value = Doc<entities::Value>(
      R"({"apiVersion":"v","kind":"Value","metadata":{"key":"S","orgId":"acme","appId":"shop","envId":"dev"},)"
      R"("entity":{"description":"new","secret_ref":{"value":"pw2"}}})");
  // The first answer is the list in which S is found, the second the reply to the PUT.
  Answer(200, kValues).Answer(200, R"({"key":"S","is_secret":true})");
  // The object exists, so this becomes an update. Its body has no is_secret key.
  base::Result<EntityPtr> updated = api_->CreateOrUpdateObject(value);
  ASSERT_TRUE(updated) << updated.error().Message();
  // Stating false against the stored true is an attempt to change the setting. It is refused after
  // the read, which is why one answer is enough.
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
  // The body is not parsed at all when the content type is not JSON; the status 200 alone does not
  // make the read succeed.
  Answer(200, "not json", "text/plain");
  base::Result<EntityPtr> got = api_->GetObject("/orgs/acme/apps/shop", "Application");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(), "failed to get an application: the answer holds no JSON body");
  // Here the type promises JSON but the text is cut off, so the parse error follows the fixed
  // prefix. Only that prefix is compared.
  Answer(200, "{", "application/json");
  got = api_->GetObject("/orgs/acme/apps/shop", "Application");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message().rfind("failed to get an application: ", 0), 0u);
}

// Throws on malformed text, so a typing mistake in a test shows up at once.
nlohmann::json J(const char* text) { return nlohmann::json::parse(text); }
// Naming the vector type keeps a list of one object a list: nlohmann::json can itself be built
// from braces, which would make a bare braced value easy to misread.
std::vector<nlohmann::json> Criteria(std::initializer_list<nlohmann::json> list) { return list; }

// Holds neither an organization nor credentials, though the entity must have the first and the
// request sends the second.
const char* const kAccountAnswer =
    R"({"id":"aws1","name":"AWS","type":"aws","created_at":"2024-05-17T09:30:00Z","created_by":"u",)"
    R"("is_used":true})";

TEST_F(AdaptersTest, AccountsSendCredentialsAndKeepTheirType) {
  auto acc = Doc<entities::ResourceAccount>(
      R"({"apiVersion":"v","kind":"Account","metadata":{"id":"aws1","orgId":"acme"},)"
      R"("entity":{"name":"AWS","type":"aws"}})");
  // An account is created with 200, unlike an application, where that status is refused.
  Answer(200, kAccountAnswer);
  base::Result<EntityPtr> created = api_->CreateObject(acc);
  ASSERT_TRUE(created) << created.error().Message();
  // The answer names no organization: the request's is taken; credentials never come back.
  EXPECT_EQ(Json(*created), R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"name":"AWS",)"
                            R"("type":"aws"},"kind":"Account","metadata":{"id":"aws1","orgId":"acme"},)"
                            R"("status":{"created_at":"2024-05-17T09:30:00Z","created_by":"u",)"
                            R"("is_used":true}})");
  // Read, then PATCH. The document has no credentials, and the PATCH says so with
  // "credentials":null instead of omitting the key.
  Answer(200, kAccountAnswer).Answer(200, kAccountAnswer);
  ASSERT_TRUE(api_->UpdateObject(acc));
  acc.Entity.Credentials = J(R"({"key":"k"})");
  // Changed together with the credentials to show that the type check stops the whole update: the
  // new credentials are not sent either.
  acc.Entity.Type = "gcp";
  Answer(200, kAccountAnswer);
  base::Result<EntityPtr> refused = api_->UpdateObject(acc);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(), "cannot update an object: cannot modify entity type");
  acc.Entity.Type = "aws";
  Answer(200, kAccountAnswer).Answer(200, kAccountAnswer);
  ASSERT_TRUE(api_->UpdateObject(acc));
  // Three updates leave three GETs and two PATCHes. The PATCH bodies hold no type, since it cannot
  // change.
  EXPECT_EQ(Sent(),
            (Strings{R"(POST /orgs/acme/resources/accounts {"credentials":null,"id":"aws1",)"
                     R"("name":"AWS","type":"aws"})",
                     "GET /orgs/acme/resources/accounts/aws1",
                     R"(PATCH /orgs/acme/resources/accounts/aws1 {"credentials":null,"name":"AWS"})",
                     "GET /orgs/acme/resources/accounts/aws1", "GET /orgs/acme/resources/accounts/aws1",
                     R"(PATCH /orgs/acme/resources/accounts/aws1 {"credentials":{"key":"k"},)"
                     R"("name":"AWS"})"}));

  Answer(404, R"({"error":"x"})");
  base::Result<EntityPtr> missing = api_->GetObject("/orgs/acme/resources/accounts/nope", "Account");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Message(),
            "resource account '/orgs/acme/resources/accounts/nope' doesn't exists: object not found");
  EXPECT_TRUE(base::Is(missing.error(), ErrObjectNotFound()));
}

// The smallest definition used here, without criteria, driver inputs or provision. Tests add those
// parts to see how each changes the request.
const char* const kDefinitionDoc =
    R"({"apiVersion":"v","kind":"Definition","metadata":{"id":"pg","orgId":"acme"},)"
    R"("entity":{"name":"PG","type":"postgres","driver_type":"tarvex/template"}})";
const char* const kDefinitionAnswer =
    R"({"id":"pg","org_id":"acme","name":"PG","type":"postgres","driver_type":"tarvex/template",)"
    R"("created_at":"2024-05-17T09:30:00Z","created_by":"u","is_default":false,"is_deleted":false})";

TEST_F(AdaptersTest, DefinitionCreateBodies) {
  auto def = Doc<entities::ResourceDefinition>(kDefinitionDoc);
  // The answer lacks driver_inputs, and so does the document. The request nevertheless carries
  // "driver_inputs":{}.
  Answer(200, kDefinitionAnswer);
  base::Result<EntityPtr> created = api_->CreateObject(def);
  ASSERT_TRUE(created) << created.error().Message();
  // Built from the service, a definition always has driver inputs.
  EXPECT_EQ(Json(*created), R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"driver_inputs":{},)"
                            R"("driver_type":"tarvex/template","name":"PG","type":"postgres"},)"
                            R"("kind":"Definition","metadata":{"id":"pg","orgId":"acme"},)"
                            R"("status":{"created_at":"2024-05-17T09:30:00Z","created_by":"u",)"
                            R"("is_default":false,"is_deleted":false}})");

  // A criterion read back keeps its id, which is not sent; empty driver inputs are dropped.
  def.Entity.Criteria = Criteria({J(R"({"id":"c1","class":"default","env_type":"dev"})")});
  // Of the three fields, the empty object and the null are left out, and the third is sent under
  // values as {"host":"db"}.
  def.Entity.DriverInputs = entities::ResourceDefinitionEntityDriverInputs{nlohmann::json::object(), nullptr,
                                                                           J(R"({"host":"db"})")};
  // The entry is converted to a typed form on the way, so the unknown key other is lost and
  // is_dependent stays.
  def.Entity.Provision = J(R"({"dns":{"is_dependent":true,"other":1}})");
  Answer(200, kDefinitionAnswer);
  ASSERT_TRUE(api_->CreateObject(def));
  // Replaces the criteria with an empty list, which is sent as "criteria":[]. The first create,
  // with no list at all, had no such key.
  def.Entity.Criteria.emplace();
  Answer(200, kDefinitionAnswer);
  ASSERT_TRUE(api_->CreateObject(def));
  EXPECT_EQ(Sent(), (Strings{R"(POST /orgs/acme/resources/defs {"driver_inputs":{},)"
                             R"("driver_type":"tarvex/template","id":"pg","name":"PG","type":"postgres"})",
                             R"(POST /orgs/acme/resources/defs {"criteria":[{"class":"default",)"
                             R"("env_type":"dev"}],"driver_inputs":{"values":{"host":"db"}},)"
                             R"("driver_type":"tarvex/template","id":"pg","name":"PG",)"
                             R"("provision":{"dns":{"is_dependent":true}},"type":"postgres"})",
                             R"(POST /orgs/acme/resources/defs {"criteria":[],"driver_inputs":)"
                             R"({"values":{"host":"db"}},"driver_type":"tarvex/template","id":"pg",)"
                             R"("name":"PG","provision":{"dns":{"is_dependent":true}},"type":"postgres"})"}));

  // Wrongly typed provision or criteria entries are refused before any request.
  def.Entity.Provision = J(R"({"dns":{"is_dependent":"yes"}})");
  base::Result<EntityPtr> bad = api_->CreateObject(def);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Message().rfind("provision: failed to unmarshal: ", 0), 0u) << bad.error().Message();
  // The bad provision is cleared so that the next error can come from the criteria alone.
  def.Entity.Provision = nullptr;
  def.Entity.Criteria = Criteria({J(R"({"class":5})")});
  bad = api_->CreateObject(def);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Message().rfind("criteria: criteria: failed to unmarshal: ", 0), 0u)
      << bad.error().Message();
  // Neither refused create reached the sender, which logs a request even when no answer is queued.
  EXPECT_TRUE(Sent().empty());
}

TEST_F(AdaptersTest, DefinitionUpdateSendsCriteriaOnlyWhenListed) {
  auto def = Doc<entities::ResourceDefinition>(kDefinitionDoc);
  // No criteria in the document: a read and one PUT, and the stored criteria are not addressed.
  Answer(200, kDefinitionAnswer).Answer(200, kDefinitionAnswer);
  ASSERT_TRUE(api_->UpdateObject(def));
  // An empty list counts as listed. It adds a third request, a PUT of [] to the criteria path,
  // which has its own answer in the queue.
  def.Entity.Criteria.emplace();
  Answer(200, kDefinitionAnswer).Answer(200, kDefinitionAnswer).Answer(200, "[]");
  ASSERT_TRUE(api_->UpdateObject(def));
  EXPECT_EQ(Sent(), (Strings{"GET /orgs/acme/resources/defs/pg",
                             R"(PUT /orgs/acme/resources/defs/pg {"driver_inputs":{},)"
                             R"("driver_type":"tarvex/template","name":"PG"})",
                             "GET /orgs/acme/resources/defs/pg",
                             R"(PUT /orgs/acme/resources/defs/pg {"driver_inputs":{},)"
                             R"("driver_type":"tarvex/template","name":"PG"})",
                             "PUT /orgs/acme/resources/defs/pg/criteria []"}));

  // Bad criteria leave the stored definition untouched.
  def.Entity.Criteria = Criteria({J(R"({"res_id":false})")});
  // One answer is enough: the criteria are converted after the read and before the first PUT.
  Answer(200, kDefinitionAnswer);
  base::Result<EntityPtr> bad = api_->UpdateObject(def);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Message().rfind("criteria: criteria: failed to unmarshal: ", 0), 0u)
      << bad.error().Message();
  // A criteria step that the service refuses is reported although the definition changed.
  def.Entity.Criteria = Criteria({J(R"({"class":"big"})")});
  // The three answers meet the read, the PUT of the definition and the PUT of the criteria, in
  // that order. Nothing is sent afterwards to undo the second step.
  Answer(200, kDefinitionAnswer).Answer(200, kDefinitionAnswer).Answer(409, R"({"message":"in use"})");
  bad = api_->UpdateObject(def);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Message(),
            "updating resource definition criteria returned unexpected status code\n"
            "response status code: 409 Conflict.\nresponse body: {\"message\":\"in use\"}");
  // The first GET belongs to the update with bad criteria, the other three requests to the one
  // that ended in 409.
  EXPECT_EQ(Sent(), (Strings{"GET /orgs/acme/resources/defs/pg", "GET /orgs/acme/resources/defs/pg",
                             R"(PUT /orgs/acme/resources/defs/pg {"driver_inputs":{},)"
                             R"("driver_type":"tarvex/template","name":"PG"})",
                             R"(PUT /orgs/acme/resources/defs/pg/criteria [{"class":"big"}])"}));
}

TEST_F(AdaptersTest, DefinitionAnswersAndDeletes) {
  // The entry leaves out the creation data and flags, which then show as the zero time, an empty
  // text and false. The criterion keeps its id c1 when read, and active_version_id has no
  // counterpart in the entity.
  Answer(200, R"([{"id":"pg","org_id":"acme","name":"PG","type":"postgres","driver_type":"d",)"
              R"("driver_account":"aws1","criteria":[{"id":"c1","class":"default","env_id":"dev"}],)"
              R"("driver_inputs":{"values":{"a":1},"secrets":{"b":"x"}},"provision":{"dns":)"
              R"({"is_dependent":false}},"active_version_id":"v1"}])");
  base::Result<std::vector<EntityPtr>> list = api_->ListObjects("/orgs/acme/resources/defs", "Definition");
  ASSERT_TRUE(list) << list.error().Message();
  EXPECT_EQ(Json(list->at(0)),
            R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"criteria":[{"class":"default",)"
            R"("env_id":"dev","id":"c1"}],"driver_account":"aws1","driver_inputs":{"secrets":{"b":"x"},)"
            R"("values":{"a":1}},"driver_type":"d","name":"PG","provision":{"dns":{"is_dependent":false}},)"
            R"("type":"postgres"},"kind":"Definition","metadata":{"id":"pg","orgId":"acme"},)"
            R"("status":{"created_at":"0001-01-01T00:00:00Z","created_by":"","is_default":false,)"
            R"("is_deleted":false}})");
  Answer(204, "").Answer(204, "");
  ASSERT_TRUE(api_->DeleteObject("/orgs/acme/resources/defs/pg", "Definition", false));
  // For definitions the last argument goes out as the force query parameter, which is present for
  // false as well.
  ASSERT_TRUE(api_->DeleteObject("/orgs/acme/resources/defs/pg", "Definition", true));
  EXPECT_EQ(Sent(),
            (Strings{"GET /orgs/acme/resources/defs", "DELETE /orgs/acme/resources/defs/pg?force=false",
                     "DELETE /orgs/acme/resources/defs/pg?force=true"}));
}

TEST_F(AdaptersTest, Drivers) {
  auto drv = Doc<entities::ResourceDriver>(
      R"({"apiVersion":"v","kind":"ResourceDriver","metadata":{"id":"tpl","orgId":"acme"},)"
      R"("entity":{"account_types":[],"inputs_schema":{},"type":"tarvex/tpl","target":"http://t"}})");
  // Differs from the request in organization, account types and schema, and has a template but no
  // target. The entity built from it therefore shows no target, although one was sent.
  const char* const answer =
      R"({"id":"tpl","org_id":"other","account_types":["aws"],"inputs_schema":{"type":"object"},)"
      R"("type":"tarvex/tpl","template":"{{.x}}"})";
  Answer(200, answer);
  base::Result<EntityPtr> created = api_->CreateObject(drv);
  ASSERT_TRUE(created) << created.error().Message();
  // The organization is the answer's; the status stays empty and is left out.
  EXPECT_EQ(Json(*created), R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"account_types":)"
                            R"(["aws"],"inputs_schema":{"type":"object"},"template":"{{.x}}",)"
                            R"("type":"tarvex/tpl"},"kind":"ResourceDriver","metadata":{"id":"tpl",)"
                            R"("orgId":"other"}})");
  // The answer holds the template as text and here it is an object; both forms are passed through
  // unchanged.
  drv.Entity.Template = J(R"({"init":"x"})");
  // With the target unset, the PUT carries "target":"" instead of leaving the key out.
  drv.Entity.Target.reset();
  Answer(200, answer).Answer(200, answer);
  // The read succeeds, so a PUT follows. The ID is in its path and not in its body.
  ASSERT_TRUE(api_->CreateOrUpdateObject(drv));
  EXPECT_EQ(Sent(), (Strings{R"(POST /orgs/acme/resources/drivers {"account_types":[],"id":"tpl",)"
                             R"("inputs_schema":{},"target":"http://t","type":"tarvex/tpl"})",
                             "GET /orgs/acme/resources/drivers/tpl",
                             R"(PUT /orgs/acme/resources/drivers/tpl {"account_types":[],"inputs_schema":{},)"
                             R"("target":"","template":{"init":"x"},"type":"tarvex/tpl"})"}));
}

// The scheduled_deletion and secret_refs fields are there to be left out: the expected entity has
// neither.
const char* const kActiveResource =
    R"({"org_id":"acme","app_id":"shop","env_id":"dev","type":"postgres","res_id":"db","class":"default",)"
    R"("def_id":"pg","def_version_id":"v1","deploy_id":"d1","driver_type":"t","env_type":"development",)"
    R"("gu_res_id":"g1","resource":{"host":"h"},"scheduled_deletion":true,"secret_refs":{"p":1},)"
    R"("status":"ok","updated_at":"2024-05-17T09:30:00Z"})";

TEST_F(AdaptersTest, ActiveResourcesAreListedAndDeleted) {
  Answer(200, std::string("[") + kActiveResource + "]");
  base::Result<std::vector<EntityPtr>> list =
      api_->ListObjects("/orgs/acme/apps/shop/envs/dev/resources", "ActiveResource");
  ASSERT_TRUE(list) << list.error().Message();
  EXPECT_EQ(Json(list->at(0)),
            R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{},"kind":"ActiveResource",)"
            R"("metadata":{"app_id":"shop","env_id":"dev","org_id":"acme","res_id":"db","type":"postgres"},)"
            R"("status":{"class":"default","def_id":"pg","def_version_id":"v1","deploy_id":"d1",)"
            R"("driver_type":"t","env_type":"development","gu_res_id":"g1","resource":{"host":"h"},)"
            R"("status":"ok","updated_at":"2024-05-17T09:30:00Z"}})");
  Answer(204, "");
  // The path ends in type and resource ID, here postgres/db. The true given as last argument
  // leaves no trace in the request, unlike the force parameter of definitions.
  ASSERT_TRUE(
      api_->DeleteObject("/orgs/acme/apps/shop/envs/dev/resources/postgres/db", "ActiveResource", true));
  EXPECT_EQ(Sent(), (Strings{"GET /orgs/acme/apps/shop/envs/dev/resources",
                             "DELETE /orgs/acme/apps/shop/envs/dev/resources/postgres/db"}));

  // Neither active resources nor resource types are read one by one.
  EXPECT_EQ(api_->UpdateObject(*list->at(0)).error().Message(),
            "failed to update an object: kind 'ActiveResource' doesn't support get");
  entities::ResourceType type;
  type.Kind = "ResourceType";
  EXPECT_EQ(api_->UpdateObject(type).error().Message(),
            "failed to update an object: kind 'ResourceType' doesn't support get");
  EXPECT_EQ(api_->CreateObject(type).error().Message(), "kind 'ResourceType' doesn't support create");
  EXPECT_TRUE(Sent().empty());

  Answer(200, R"([{"type":"postgres","name":"PostgreSQL","category":"datastore","use":"direct",)"
              R"("inputs_schema":{},"outputs_schema":{"type":"object"}}])");
  // Given the organization, the list goes to resources/types below it. The resulting metadata
  // holds just the type, which identifies the entity.
  base::Result<std::vector<EntityPtr>> types = api_->ListObjects("/orgs/acme", "ResourceType");
  ASSERT_TRUE(types) << types.error().Message();
  EXPECT_EQ(Json(types->at(0)),
            R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"category":"datastore",)"
            R"("inputs_schema":{},"name":"PostgreSQL","outputs_schema":{"type":"object"},"use":"direct"},)"
            R"("kind":"ResourceType","metadata":{"type":"postgres"}})");
  EXPECT_EQ(Sent(), Strings{"GET /orgs/acme/resources/types"});
}

TEST_F(AdaptersTest, ArtefactVersionBodies) {
  auto av = Doc<entities::ArtefactVersion>(
      R"({"apiVersion":"v","kind":"ArtefactVersion","metadata":{"org_id":"acme"},)"
      R"("entity":{"type":"workload","name":"shop/api"}})");
  // The time "yesterday" cannot be read and becomes the zero time. The organization is missing and
  // is taken from the request.
  const char* const answer = R"({"type":"workload","id":"av1","name":"shop/api","created_at":"yesterday"})";
  Answer(200, answer);
  base::Result<EntityPtr> created = api_->CreateObject(av);
  ASSERT_TRUE(created) << created.error().Message();
  EXPECT_EQ(Json(*created), R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"name":"shop/api",)"
                            R"("type":"workload"},"kind":"ArtefactVersion","metadata":{"id":"av1",)"
                            R"("org_id":"acme"},"status":{"created_at":"0001-01-01T00:00:00Z"}})");
  // An empty object counts as given and is sent as "overrides":{}. In the first create, overrides
  // and extensions were unset and left out, while the unset spec was sent as null.
  av.Entity.ScoreOverrides = nlohmann::json::object();
  // The extensions are decoded into a fixed set of fields, so the key unknown does not reach the
  // request.
  av.Entity.ScoreExtensions = J(R"({"apiVersion":"x/v1","profile":"p","unknown":1})");
  av.Entity.ScoreSpec = J(R"({"apiVersion":"score.dev/v1b1"})");
  Answer(200, answer);
  ASSERT_TRUE(api_->CreateObject(av));
  // Assigned as a whole, so none of the workload's score fields carry over into the container
  // version.
  av = Doc<entities::ArtefactVersion>(
      R"({"apiVersion":"v","kind":"ArtefactVersion","metadata":{"org_id":"acme"},)"
      R"("entity":{"type":"container","name":"reg/shop","version":"1.0","digest":"sha256:1"}})");
  // The creation time has a fraction and an offset from UTC. Both must survive unchanged, without
  // a conversion to UTC.
  Answer(200, R"({"type":"container","id":"av2","name":"reg/shop","digest":"","ref":"","commit":"c1",)"
              R"("created_at":"2024-05-17T09:30:00.5+02:00","created_by":"u"})");
  created = api_->CreateObject(av);
  ASSERT_TRUE(created) << created.error().Message();
  // Empty texts of a container answer are absent.
  EXPECT_EQ(Json(*created), R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"commit":"c1",)"
                            R"("name":"reg/shop","type":"container"},"kind":"ArtefactVersion",)"
                            R"("metadata":{"id":"av2","org_id":"acme"},"status":{"created_at":)"
                            R"("2024-05-17T09:30:00.5+02:00","created_by":"u"}})");
  EXPECT_EQ(Sent(), (Strings{R"(POST /orgs/acme/artefact-versions {"name":"shop/api","spec":null,)"
                             R"("type":"workload"})",
                             R"(POST /orgs/acme/artefact-versions {"extensions":{"apiVersion":"x/v1",)"
                             R"("profile":"p"},"name":"shop/api","overrides":{},"spec":)"
                             R"({"apiVersion":"score.dev/v1b1"},"type":"workload"})",
                             R"(POST /orgs/acme/artefact-versions {"digest":"sha256:1","name":"reg/shop",)"
                             R"("type":"container","version":"1.0"})"}));

  // The type is compared with its case, so "Workload" is not "workload". The check comes before
  // any request.
  av.Entity.Type = "Workload";
  EXPECT_EQ(api_->CreateObject(av).error().Message(),
            "failed to convert type: unsuppored workload type 'Workload'");
  av.Entity.Type = "workload";
  // The apiVersion has to be a text. The number fails while the extensions are decoded, again
  // before sending.
  av.Entity.ScoreExtensions = J(R"({"apiVersion":1})");
  EXPECT_EQ(api_->CreateObject(av).error().Message().rfind(
                "failed to decode score extensions file into the expected struct: ", 0),
            0u);
  // Nothing is queued, so the sender's 500 makes the first read fail, and that failure comes back
  // behind the update prefix.
  EXPECT_EQ(api_->UpdateObject(av).error().Message().rfind("failed to update an object: ", 0), 0u);
  EXPECT_EQ(
      api_->DeleteObject("/orgs/acme/artefact-versions/av1", "ArtefactVersion", false).error().Message(),
      "kind 'ArtefactVersion' cdoesn't support delete");
  // Sent so far: the read of the update alone, for a version without ID.
  EXPECT_EQ(Sent(), Strings{"GET /orgs/acme/artefact-versions/-"});
}

TEST_F(AdaptersTest, ArtefactVersionAnswers) {
  // The first entry is sound, but the unknown type of the second fails the whole list; no partial
  // result is returned.
  Answer(200,
         R"([{"type":"workload","id":"a","name":"n","digest":"d","ref":"main"},{"type":"helm","id":"b"}])");
  base::Result<std::vector<EntityPtr>> list = api_->ListObjects("/orgs/acme", "ArtefactVersion");
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().Message(), "unknown type value: helm");
  Answer(200, R"({"type":"workload","id":"a","name":"n","digest":"d","ref":"main"})");
  base::Result<EntityPtr> got = api_->GetObject("/orgs/acme/artefact-versions/a", "ArtefactVersion");
  ASSERT_TRUE(got) << got.error().Message();
  // A workload never carries a digest.
  EXPECT_EQ(Json(*got),
            R"({"apiVersion":"entity.tarvex.example/v1b1","entity":{"name":"n","ref":"main",)"
            R"("type":"workload"},"kind":"ArtefactVersion","metadata":{"id":"a","org_id":"acme"},)"
            R"("status":{"created_at":"0001-01-01T00:00:00Z"}})");
  Answer(404, R"({"error":"x"})");
  got = api_->GetObject("/orgs/acme/artefact-versions/zz", "ArtefactVersion");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(),
            "artefact version '/orgs/acme/artefact-versions/zz' doesn't exists: object not found");
  EXPECT_TRUE(base::Is(got.error(), ErrObjectNotFound()));
  EXPECT_EQ(Sent(), (Strings{"GET /orgs/acme/artefact-versions", "GET /orgs/acme/artefact-versions/a",
                             "GET /orgs/acme/artefact-versions/zz"}));

  // Applied: a version that exists cannot change; one that the service does not know is created.
  auto av = Doc<entities::ArtefactVersion>(
      R"({"apiVersion":"v","kind":"ArtefactVersion","metadata":{"id":"a","org_id":"acme"},)"
      R"("entity":{"type":"container","name":"n"}})");
  // The version is found, so create-or-update turns to an update, which this kind refuses. Only
  // the read is sent.
  Answer(200, R"({"type":"container","id":"a","name":"n"})");
  EXPECT_EQ(api_->CreateOrUpdateObject(av).error().Message(),
            "kind 'ArtefactVersion' doesn't support update");
  // The 404 makes the read end in ErrObjectNotFound, and the call goes on to create. The ID is
  // used in the path of the read and does not appear in the POST body.
  Answer(404, R"({"error":"x"})").Answer(200, R"({"type":"container","id":"a","name":"n"})");
  ASSERT_TRUE(api_->CreateOrUpdateObject(av));
  EXPECT_EQ(Sent(), (Strings{"GET /orgs/acme/artefact-versions/a", "GET /orgs/acme/artefact-versions/a",
                             R"(POST /orgs/acme/artefact-versions {"name":"n","type":"container"})"}));
}

}  // namespace
}  // namespace tvx::tarvex

namespace tvx::tarvex::adapter {
namespace {

// The not-found error is filled in by hand: it must be the error the
// formatter makes, in text, type and what it wraps, whatever the ID holds.
TEST(NotFoundError, SameAsFormatted) {
  // The IDs holding %s, %w and a lone % check that an ID is inserted as text and not read as a
  // format. The last two formats leave the usual shape: one has the verbs in reverse order, the
  // other a width.
  const struct {
    std::string_view format, id;
  } cases[] = {
      {"application '%s' doesn't exists: %w", "/orgs/acme/apps/shop"},
      {"value '%s' doesn't exists: %w", "/orgs/a%sb/apps/%w/values/100%"},
      {"environment type '%s' doesn't exists: %w", ""},
      {"%w before %s", "x"},
      {"width %5s: %w", "x"},
  };
  for (const auto& c : cases) {
    // Names the format and ID in a failure message, since all cases share the same check lines.
    SCOPED_TRACE(std::string(c.format) + " / " + std::string(c.id));
    base::Error got = NotFound(c.format, c.id);
    // The general formatter sets the standard, with the ID passed first and the error second. In
    // "%w before %s" the %w therefore meets the ID, and whatever the formatter makes of that is
    // what NotFound must return.
    base::Error want = base::Errorf(c.format, c.id, ErrObjectNotFound());
    EXPECT_EQ(got.Message(), want.Message());
    EXPECT_EQ(got.TypeName(), want.TypeName());
    // Compares the two answers instead of demanding true, because the case with reversed verbs
    // need not wrap the error at all.
    EXPECT_EQ(base::Is(got, ErrObjectNotFound()), base::Is(want, ErrObjectNotFound()));
    ASSERT_EQ(got.Causes().size(), want.Causes().size());
  }
}

}  // namespace
}  // namespace tvx::tarvex::adapter
