// The answer parsers: which documented answer a status and content type
// pick, what decodes and what fails.
#include <gtest/gtest.h>

#include "apiclient/client/apps.hpp"
#include "apiclient/client/catalogue.hpp"
#include "apiclient/client/identity.hpp"
#include "apiclient/client/pipelines.hpp"
#include "apiclient/client/resources.hpp"
#include "apiclient/client/testing.hpp"
#include "base/json/json.hpp"

namespace apiclient::client {
namespace {

using testing::Reply;

// One error body serves every status tried below. It holds `error` and `message` but no `details`,
// so a test can also check that an optional Details stays absent. It is a view, which is why each
// use builds a std::string for Reply.
constexpr std::string_view kError = R"({"error":"E","message":"m"})";

// The status picks the field and the content type only has to contain "json": a charset parameter
// after the type and a `+json` suffix both still lead to decoding. The field of the other
// documented status stays empty.
TEST(Parse, JsonBySubstringAndStatus) {
  auto ok = ParseGetOrganizationResponse(
      Reply(200, "application/json; charset=utf-8", R"({"id":"o1","name":"O"})"));
  ASSERT_TRUE(ok);
  ASSERT_TRUE(ok->JSON200);
  EXPECT_EQ(ok->JSON200->Id, "o1");
  EXPECT_FALSE(ok->JSON403);
  EXPECT_EQ(ok->StatusCode(), 200);
  EXPECT_EQ(ok->Status(), "200 OK");

  auto forbidden = ParseGetOrganizationResponse(Reply(403, "application/problem+json", std::string(kError)));
  // The outer check asks whether the call succeeded, the inner one whether the field was filled.
  // Both must hold before the next lines dereference them, and ASSERT leaves the test if either
  // fails.
  ASSERT_TRUE(forbidden && forbidden->JSON403);
  EXPECT_EQ(forbidden->JSON403->Message, "m");
  EXPECT_FALSE(forbidden->JSON403->Details);
}

// An answer that matches no documented case is still a success: the result holds a value, the
// typed fields are empty and the raw text is in Body. The 500 and 404 rows miss on the status
// despite a JSON type; the two 200 rows miss on the content type despite a documented status.
TEST(Parse, AnswersThatFillNothing) {
  struct Case {
    std::string name;
    base::http::Response rsp;
  };
  const Case cases[] = {
      {"undocumented status", Reply(500, "application/json", std::string(kError))},
      {"undocumented 404", Reply(404, "application/json", std::string(kError))},
      {"no content type", Reply(200, "", R"({"id":"o1"})")},
      {"content type without json", Reply(200, "text/plain", R"({"id":"o1"})")},
  };
  for (const Case& c : cases) {
    auto r = ParseGetOrganizationResponse(c.rsp);
    ASSERT_TRUE(r) << c.name;
    EXPECT_FALSE(r->JSON200) << c.name;
    EXPECT_FALSE(r->JSON403) << c.name;
    EXPECT_EQ(r->Body, c.rsp.body) << c.name;
    EXPECT_EQ(r->StatusCode(), c.rsp.status_code) << c.name;
    // The body moved to Body: the kept response holds headers and status only.
    EXPECT_TRUE(r->HTTPResponse->body.empty()) << c.name;
  }
  // A response object that never received an answer must still serve its accessors, giving an
  // empty status text and code 0.
  GetOrganizationResponse none;
  EXPECT_EQ(none.Status(), "");
  EXPECT_EQ(none.StatusCode(), 0);
}

// Once status and content type have selected a documented answer, a body that does not decode
// turns the whole result into an error, and the caller gets no partly filled response. In
// AnswersThatFillNothing no answer is selected, so nothing is decoded and the call succeeds.
TEST(Parse, DecodingFailuresAreErrorsOfTheCall) {
  struct Case {
    std::string name;
    // The parsers return different result types, so each case reduces its own to a bool to fit one
    // table.
    std::function<bool()> parse;
  };
  const Case cases[] = {
      {"array where an object is expected",
       [] { return ParseGetOrganizationResponse(Reply(200, "application/json", "[]")).has_value(); }},
      {"invalid JSON",
       [] { return ParseGetOrganizationResponse(Reply(200, "application/json", "{")).has_value(); }},
      {"time that is not RFC 3339",
       [] {
         // This record reads `created_at` as a time. The application record keeps the same key as
         // text, so there a value such as "last week" passes.
         return ParseGetEnvironmentResponse(Reply(200, "application/json", R"({"created_at":"yesterday"})"))
             .has_value();
       }},
      {"fraction in an integer",
       [] {
         // 1.5 is a valid JSON number, but the field is an integer: it is rejected, not cut down
         // to 1.
         return ParseListAuditLogEntriesResponse(
                    Reply(200, "application/json", R"([{"response_status":1.5}])"))
             .has_value();
       }},
      {"a single object where a list is expected",
       [] {
         // The invite answer is a list even for one user, and a lone object is not wrapped into
         // one.
         return ParseCreateInviteInOrgResponse(Reply(200, "application/json", R"({"id":"u"})")).has_value();
       }},
      {"404 that is not a string",
       [] { return ParsePatchDeltaResponse(Reply(404, "application/json", R"({"error":"x"})")).has_value(); }},
      {"empty 200 body",
       [] { return ParseGetOrganizationResponse(Reply(200, "application/json", "")).has_value(); }},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.parse()) << c.name;
}

// Whether a time is parsed depends on the field, not on the look of its value: `created_at` of an
// application is kept word for word, while `status_changed_at` is a real time. A null leaves such
// a time at its zero value without an error.
TEST(Parse, TextKeptAsTextAndTimesRead) {
  auto app = ParseGetApplicationResponse(
      Reply(200, "application/json", R"({"created_at":"last week","status_changed_at":null})"));
  ASSERT_TRUE(app && app->JSON200);
  EXPECT_EQ(app->JSON200->CreatedAt, "last week");
  EXPECT_TRUE(app->JSON200->StatusChangedAt.IsZero());

  auto keys = ParseListKeysInAgentResponse(
      Reply(200, "application/json",
            R"([{"created_at":"2024-01-02T10:20:03.5+02:00","expired_at":null},{"fingerprint":"f"}])"));
  ASSERT_TRUE(keys && keys->JSON200);
  ASSERT_EQ(keys->JSON200->size(), 2u);
  const Key& first = (*keys->JSON200)[0];
  // Offset is in seconds, so +02:00 gives 2 * 3600 = 7200: the zone as written is kept, not
  // converted to UTC. The fraction .5 becomes 500,000,000 nanoseconds.
  EXPECT_EQ(first.CreatedAt.Offset(), 7200);
  EXPECT_EQ(first.CreatedAt.Nanosecond(), 500000000);
  EXPECT_TRUE(first.ExpiredAt.IsZero());
  // The second key has no `expired_at` at all and ends up the same as the explicit null of the
  // first, so a reader cannot tell the two apart.
  EXPECT_TRUE((*keys->JSON200)[1].ExpiredAt.IsZero());
}

// A null body counts as a decoded list without elements. JSON200 is therefore set, and callers can
// loop over it without treating null apart from [].
TEST(Parse, NullListIsAPresentEmptyList) {
  auto r = ParseListActiveResourcesResponse(Reply(200, "application/json", "null"));
  ASSERT_TRUE(r && r->JSON200);
  EXPECT_TRUE(r->JSON200->empty());
}

// These operations document several JSON media types for status 200. "application/json" and
// "application/v2+json" both contain "json", so a substring test could not tell them apart and the
// 200 answers are matched on the whole content type instead.
TEST(Parse, ExactMediaTypes) {
  auto v1 = ParseGetRuntimeResponse(Reply(200, "application/json", R"({"namespace":"n1"})"));
  ASSERT_TRUE(v1 && v1->JSON200);
  EXPECT_EQ(v1->JSON200->Namespace, "n1");
  EXPECT_FALSE(v1->Applicationv2JSON200);

  auto v2 = ParseGetRuntimeResponse(Reply(200, "application/v2+json", R"({"namespace":"n2"})"));
  ASSERT_TRUE(v2 && v2->Applicationv2JSON200);
  EXPECT_FALSE(v2->JSON200);

  // The match is literal: an added charset or other letter case selects neither field. As nothing
  // was selected, the call still succeeds and only the fields are empty.
  for (std::string ct : {"application/json; charset=utf-8", "Application/JSON"}) {
    auto r = ParseGetRuntimeResponse(Reply(200, ct, R"({"namespace":"n"})"));
    ASSERT_TRUE(r) << ct;
    EXPECT_FALSE(r->JSON200 || r->Applicationv2JSON200) << ct;
  }
  // The exact match does not extend to the 404 of the same operation, where a `+json` problem type
  // still fills the field.
  auto missing = ParseGetRuntimeResponse(Reply(404, "application/problem+json", std::string(kError)));
  ASSERT_TRUE(missing && missing->JSON404);

  auto set = ParseCreateArtefactVersionResponse(
      Reply(200, "application/x.workload-deployment-set+json", R"({"modules":{"m":{}},"shared":{}})"));
  ASSERT_TRUE(set && set->ApplicationxWorkloadDeploymentSetJSON200);
  EXPECT_FALSE(set->JSON200);
  auto version =
      ParseCreateArtefactVersionResponse(Reply(200, "application/json", R"({"type":"container","id":"v"})"));
  ASSERT_TRUE(version && version->JSON200);
  EXPECT_EQ(version->JSON200->Type, "container");
}

// The answer may come as JSON or YAML, both recognised by a substring of the content type. JSON is
// tried first, and at most one of the two fields is filled.
TEST(Parse, YamlAfterJson) {
  auto yaml =
      ParseGetWorkloadArtefactVersionSpecResponse(Reply(200, "application/x-yaml", "name: w\ncount: 3\n"));
  ASSERT_TRUE(yaml && yaml->YAML200);
  EXPECT_FALSE(yaml->JSON200);
  // The plain YAML scalar 3 arrives as a number, not as the text "3".
  EXPECT_EQ(yaml->YAML200->at("count").get(), 3);

  // This type contains both words, so it shows the order: the JSON branch wins and YAML200 stays
  // empty.
  auto both =
      ParseGetWorkloadArtefactVersionSpecResponse(Reply(200, "application/json+yaml", R"({"name":"w"})"));
  ASSERT_TRUE(both && both->JSON200);
  EXPECT_FALSE(both->YAML200);

  auto text = ParseGetWorkloadArtefactVersionSpecResponse(Reply(200, "text/plain", "name: w"));
  ASSERT_TRUE(text);
  EXPECT_FALSE(text->JSON200 || text->YAML200);

  // The undeclared top-level key `other` does not make decoding fail, and the nested image is
  // reachable through the free-form module.
  auto set = ParseGetWorkloadArtefactVersionDeploymentSetResponse(
      Reply(200, "application/yaml", "modules:\n  m:\n    image: x\nshared: {}\nother: 1\n"));
  ASSERT_TRUE(set && set->YAML200);
  EXPECT_EQ((*set->YAML200->Modules)["m"]["image"].get(), "x");

  // A YAML sequence where a mapping is expected fails the call, as an array does for a JSON
  // object.
  EXPECT_FALSE(ParseGetWorkloadArtefactVersionSpecResponse(Reply(200, "application/yaml", "- a\n- b\n")));
}

// For these answers JSON200 only shows that a JSON object or null arrived; the content itself is
// read from Body, which keeps the raw text.
TEST(Parse, InlineOneOfKeepsNothing) {
  auto obj = ParseCreateDeltaResponse(Reply(200, "application/json", R"({"id":"d1"})"));
  ASSERT_TRUE(obj && obj->JSON200);
  EXPECT_EQ(obj->Body, R"({"id":"d1"})");
  auto null = ParseGetSetResponse(Reply(200, "application/json", "null"));
  ASSERT_TRUE(null && null->JSON200);
  auto text = ParseCreateDeltaResponse(Reply(200, "text/plain", "d1"));
  ASSERT_TRUE(text);
  EXPECT_FALSE(text->JSON200);
  EXPECT_EQ(text->Body, "d1");
  // Each body is valid JSON but neither an object nor null, so the call fails. With the object and
  // the null above, every kind of JSON value is covered.
  for (std::string body : {R"("d1")", "[]", "3", "true"}) {
    EXPECT_FALSE(ParseCreateDeltaResponse(Reply(200, "application/json", body))) << body;
  }
}

// The whole body is one JSON string, and the field holds its unescaped text: \"d1\" in the body
// comes out with plain quotes.
TEST(Parse, BareStringAnswers) {
  auto missing = ParsePatchDeltaResponse(Reply(404, "application/json", R"("no delta \"d1\"")"));
  ASSERT_TRUE(missing && missing->JSON404);
  EXPECT_EQ(*missing->JSON404, "no delta \"d1\"");
  // The reads of a delta or a set take the service's error object too.
  auto object = ParseGetDeltaResponse(Reply(404, "application/json", R"({"error":"x"})"));
  ASSERT_TRUE(object && object->JSON404);
  // This field holds any JSON value, hence get() before the lookup. The same body makes
  // ParsePatchDeltaResponse fail, because its 404 must be a string.
  EXPECT_EQ(object->JSON404->get().at("error"), "x");
  auto set = ParseUpdateSetResponse(Reply(200, "application/json", R"("s2")"));
  ASSERT_TRUE(set && set->JSON200);
  EXPECT_EQ(*set->JSON200, "s2");
  EXPECT_FALSE(ParseUpdateSetResponse(Reply(200, "application/json", R"({"id":"s2"})")));
}

// A 204 is decoded only when it has both a JSON content type and a non-empty body. If either is
// missing, JSON204 stays empty and the call succeeds, whereas an empty 200 body is an error.
TEST(Parse, BodiesOfA204) {
  auto with_body =
      ParseDeleteEnvironmentTypeResponse(Reply(204, "application/json", R"({"id":"t","description":"d"})"));
  ASSERT_TRUE(with_body && with_body->JSON204);
  EXPECT_EQ(with_body->JSON204->Id, "t");
  auto no_type = ParseDeleteEnvironmentTypeResponse(Reply(204, ""));
  ASSERT_TRUE(no_type);
  EXPECT_FALSE(no_type->JSON204);
  // A 204 has no body by definition; an empty one is nothing to decode.
  auto empty = ParseDeleteEnvironmentTypeResponse(Reply(204, "application/json", ""));
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->JSON204);

  auto conflict =
      ParseDeleteEnvironmentTypeResponse(Reply(409, "application/json", R"([{"a":"1"},{"b":"2"}])"));
  ASSERT_TRUE(conflict && conflict->JSON409);
  ASSERT_EQ(conflict->JSON409->size(), 2u);
  EXPECT_EQ((*conflict->JSON409)[1].at("b"), "2");
  // The conflict list holds maps from text to text, so the number 1 as a value fails the whole
  // answer.
  EXPECT_FALSE(ParseDeleteEnvironmentTypeResponse(Reply(409, "application/json", R"([{"a":1}])")));
}

// The same error body goes to different operations, because each has its own set of documented
// error statuses and its own model for them.
TEST(Parse, ErrorModelsOfTheirOperations) {
  auto rule = ParseCreateAutomationRuleResponse(Reply(422, "application/json", std::string(kError)));
  ASSERT_TRUE(rule && rule->JSON422);
  EXPECT_EQ(rule->JSON422->Error, "E");
  // Only 422 decodes as ErrorResponse for the rules; a 412 is not documented.
  auto precondition = ParseUpdateAutomationRuleResponse(Reply(412, "application/json", std::string(kError)));
  ASSERT_TRUE(precondition);
  EXPECT_EQ(precondition->StatusCode(), 412);

  // The 412 that the rule update above leaves undecoded is documented here and fills JSON412.
  auto run = ParseCancelPipelineRunResponse(Reply(412, "application/json", std::string(kError)));
  ASSERT_TRUE(run && run->JSON412);

  auto registry = ParseGetOrgsOrgIdRegistriesRegIdResponse(
      Reply(400, "application/json", R"({"error":"E","message":"m","details":{"k":1}})"));
  ASSERT_TRUE(registry && registry->JSON400);
  EXPECT_EQ(registry->JSON400->Error, "E");

  // Here the details are a typed structure, not free-form. A list that the service leaves out,
  // such as the resource definitions, stays absent instead of becoming an empty list.
  auto conflict = ParseDeleteResourceAccountResponse(Reply(
      400, "application/json",
      R"({"details":{"referencing_resources":{"active_resources":[{"res_id":"r1"}]}},"error":"E","message":"m"})"));
  ASSERT_TRUE(conflict && conflict->JSON400);
  const auto& active = conflict->JSON400->Details.ReferencingResources.ActiveResources;
  ASSERT_TRUE(active && active->size() == 1u);
  EXPECT_EQ((*active)[0].ResId, "r1");
  EXPECT_FALSE(conflict->JSON400->Details.ReferencingResources.ResourceDefinitions);
}

// These parsers never look into the body: text that is not JSON succeeds even under a JSON content
// type, and the caller finds it in Body.
TEST(Parse, OperationsThatDecodeNothing) {
  auto token = ParseDeleteUserTokenResponse(Reply(400, "application/json", std::string(kError)));
  ASSERT_TRUE(token);
  EXPECT_EQ(token->Body, kError);
  auto jobs = ParseDeleteOrgsOrgIdAppsAppIdJobsResponse(Reply(200, "application/json", "not json"));
  ASSERT_TRUE(jobs);
  EXPECT_EQ(jobs->StatusCode(), 200);
}

}  // namespace
}  // namespace apiclient::client
