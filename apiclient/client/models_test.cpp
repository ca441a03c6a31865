// The models with JSON rules of their own: one-of unions and the module
// record that keeps the keys it does not name.
#include <gtest/gtest.h>

#include "apiclient/client/apps.hpp"
#include "apiclient/client/catalogue.hpp"
#include "apiclient/client/pipelines.hpp"
#include "base/json/json.hpp"

namespace apiclient::client {
namespace {

// Turns a failed encoding into text, so that it shows up as a readable mismatch in the comparison
// instead of a dereferenced error.
template <class T>
std::string Json(const T& v) {
  base::Result<std::string> s = base::json::Marshal(v);
  return s ? *s : "error: " + s.error().Message();
}

// From keeps the variant's members and sets Type; encoding then writes Type in as "type". Keys are
// sorted, which puts it between "ref" and "version". Members left unset still appear, as "" or
// false.
TEST(Unions, FromThenMarshalAddsTheDiscriminatorInKeyOrder) {
  ArtefactVersion v;
  ContainerArtefactVersion c;
  c.Id = "v1";
  c.Name = "img";
  c.Version = "1.0";
  ASSERT_TRUE(v.FromContainerArtefactVersion(c));
  EXPECT_EQ(v.Type, "container");
  EXPECT_EQ(
      *v.MarshalJSON(),
      R"({"archived":false,"artefact_id":"","commit":"","digest":"","id":"v1","name":"img","ref":"","type":"container","version":"1.0"})");

  // The variant's own type member gives way to the discriminator.
  CreateArtefactVersion create;
  CreateWorkloadArtefactVersion w;
  w.Type = "container";
  ASSERT_TRUE(create.FromCreateWorkloadArtefactVersion(w));
  EXPECT_EQ(*create.MarshalJSON(), R"({"name":"","spec":null,"type":"workload"})");
}

// A union that was given nothing still encodes, with its base fields alone. Reading a variant or
// the discriminator from such a union fails, as the Failures test shows.
TEST(Unions, NeverSetEncodesItsBaseFields) {
  EXPECT_EQ(Json(ArtefactVersion{}), R"({"type":""})");
  EXPECT_EQ(Json(PipelineCriteria{}), R"({"id":"","pipeline_id":"","pipeline_name":"","trigger":""})");
}

// Members without a field in the union are kept too: env_type is found later through the variant,
// and extra comes back on output.
TEST(Unions, DecodeKeepsTheWholeObject) {
  PipelineCriteria c;
  ASSERT_TRUE(base::json::Unmarshal(
      R"({"trigger":"deployment_request","pipeline_name":"P","id":"c1","pipeline_id":"p1","env_type":"dev","extra":[1]})",
      c));
  EXPECT_EQ(c.Id, "c1");
  EXPECT_EQ(c.PipelineId, "p1");
  EXPECT_EQ(c.PipelineName, "P");
  EXPECT_EQ(c.Trigger, "deployment_request");
  base::Result<PipelineDeploymentRequestCriteria> v = c.AsPipelineDeploymentRequestCriteria();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->EnvType, "dev");
  EXPECT_EQ(v->PipelineId, "p1");
  // Decoding then encoding gives the same members, sorted and compact.
  EXPECT_EQ(
      Json(c),
      R"({"env_type":"dev","extra":[1],"id":"c1","pipeline_id":"p1","pipeline_name":"P","trigger":"deployment_request"})");
  // The trigger "deployment_request" selects which alternative the variant holds, and std::get
  // relies on that choice.
  auto value = c.ValueByDiscriminator();
  ASSERT_TRUE(value);
  EXPECT_EQ(std::get<PipelineDeploymentRequestCriteria>(*value).Id, "c1");
}

// The failures come at different steps: input that is not an object, a "type" that is not a
// string, a type with no variant, and a union that holds no JSON.
TEST(Unions, Failures) {
  ArtefactVersion array;
  base::Status s = array.UnmarshalJSON("[1]");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().Message(),
            "json: cannot unmarshal array into Go value of type map[string]json.RawMessage");
  // The raw JSON is kept even so.
  EXPECT_EQ(array.MarshalJSON().error().Message(), s.error().Message());

  ArtefactVersion number;
  s = number.UnmarshalJSON(R"({"type":3})");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().Message(),
            "error reading 'type': json: cannot unmarshal number into Go value of type string");

  ArtefactVersion image;
  // Decoding accepts a type it has no variant for; the error comes when a variant has to be
  // chosen.
  ASSERT_TRUE(image.UnmarshalJSON(R"({"type":"image"})"));
  EXPECT_EQ(image.ValueByDiscriminator().error().Message(), "unknown discriminator value: image");
  // A missing "type" reads as an empty string, so the message below ends right after the colon and
  // space.
  ArtefactVersion untyped;
  ASSERT_TRUE(untyped.UnmarshalJSON(R"({"id":"x"})"));
  EXPECT_EQ(untyped.ValueByDiscriminator().error().Message(), "unknown discriminator value: ");

  EXPECT_FALSE(ArtefactVersion{}.Discriminator());
  EXPECT_FALSE(ArtefactVersion{}.AsContainerArtefactVersion());

  // Inside a list answer the failure is the call's.
  std::vector<PipelineCriteria> list;
  // The first element is well formed, but the number in the second one's pipeline_id fails the
  // whole list.
  EXPECT_FALSE(base::json::Unmarshal(R"([{"id":"a"},{"pipeline_id":5}])", list));
}

// After decoding, the field and the kept JSON are separate copies of the type. Once the field is
// changed, Discriminator still answers "workload", while encoding lets the field win and writes
// "container".
TEST(Unions, DiscriminatorReadsTheKeptJsonNotTheField) {
  ArtefactVersion v;
  ASSERT_TRUE(v.UnmarshalJSON(R"({"type":"workload","id":"w"})"));
  v.Type = "container";
  EXPECT_EQ(*v.Discriminator(), "workload");
  EXPECT_EQ(*v.MarshalJSON(), R"({"id":"w","type":"container"})");
  // A variant carries no type of its own: what From keeps names none.
  ArtefactVersion made;
  // From puts the type in the field and not in the kept JSON, so the two answers below differ
  // until the union is encoded.
  ASSERT_TRUE(made.FromWorkloadArtefactVersion(WorkloadArtefactVersion{}));
  EXPECT_EQ(*made.Discriminator(), "");
  EXPECT_EQ(made.Type, "workload");
}

// Merging works member by member. The second merge turns env_id from "e1" into "e2" and adds
// delta_id, while comment stays because the second variant leaves it unset.
TEST(Unions, MergeAddsAndReplacesMembers) {
  PipelineRunCreateByTriggerCriteriaBody b;
  PipelineRunCreateByDeploymentRequestCriteriaBody first;
  first.EnvId = "e1";
  first.Comment = "c";
  ASSERT_TRUE(b.MergePipelineRunCreateByDeploymentRequestCriteriaBody(first));
  PipelineRunCreateByDeploymentRequestCriteriaBody second;
  second.EnvId = "e2";
  second.DeltaId = "d";
  ASSERT_TRUE(b.MergePipelineRunCreateByDeploymentRequestCriteriaBody(second));
  EXPECT_EQ(*b.MarshalJSON(),
            R"({"comment":"c","delta_id":"d","env_id":"e2","trigger":"deployment_request"})");
}

// Unset externals and spec are written as null and profile as "", whereas an unset deploy is left
// out.
TEST(Modules, EmptyModule) {
  EXPECT_EQ(Json(ModuleResponse{}), R"({"externals":null,"profile":"","spec":null})");
}

// A key that is not one of the module's fixed ones is decoded as a controller state. Case counts:
// "Spec" is such an extra key, so the field Spec stays unset.
TEST(Modules, ExtraKeysAreControllerStates) {
  ModuleResponse m;
  ASSERT_TRUE(m.UnmarshalJSON(R"({"profile":"p","web":{"kind":"Deployment","replicas":2},"Spec":{}})"));
  EXPECT_EQ(m.Profile, "p");
  EXPECT_FALSE(m.Externals);
  EXPECT_FALSE(m.Spec);
  auto [web, found] = m.Get("web");
  EXPECT_TRUE(found);
  EXPECT_EQ(web.Kind, "Deployment");
  EXPECT_EQ(web.Replicas, 2);
  EXPECT_TRUE(m.Get("Spec").second);
  // Keys sort by byte value, so the capital "Spec" comes ahead of "externals". The empty object
  // given for it comes back with its members filled in as "", 0 or null.
  EXPECT_EQ(*m.MarshalJSON(),
            R"({"Spec":{"kind":"","message":"","pods":null,"replicas":0,"revision":0,"status":""},)"
            R"("externals":null,"profile":"p","spec":null,)"
            R"("web":{"kind":"Deployment","message":"","pods":null,"replicas":2,"revision":0,"status":""}})");

  ModuleResponse fixed;
  // A null deploy counts as absent, and without extra keys the map of additional properties stays
  // unset. Get copes with that by returning an empty state and false.
  ASSERT_TRUE(fixed.UnmarshalJSON(R"({"profile":"p","deploy":null})"));
  EXPECT_FALSE(fixed.Deploy);
  EXPECT_EQ(fixed.Get("x"), std::make_pair(ControllerResponse{}, false));
  EXPECT_FALSE(fixed.AdditionalProperties);
}

// An entry set under a fixed name takes that key over on output: the controller state replaces
// {"a":1}, and "spec" is written once.
TEST(Modules, SetReplacesAFixedKeyOnOutput) {
  ModuleResponse m;
  m.Spec = std::map<std::string, AnyValue>{{"a", AnyValue(1)}};
  ControllerResponse c;
  c.Kind = "k";
  m.Set("spec", c);
  EXPECT_EQ(
      *m.MarshalJSON(),
      R"({"externals":null,"profile":"","spec":{"kind":"k","message":"","pods":null,"replicas":0,"revision":0,"status":""}})");
}

// The wording tells which path failed: "error unmarshaling field" for an extra key, "error
// reading" for a fixed one, and no member name when the input is not an object.
TEST(Modules, ReadingFailures) {
  struct Case {
    std::string json;
    std::string error;
  };
  const Case cases[] = {
      {R"({"web":"up"})",
       "error unmarshaling field web: json: cannot unmarshal string into Go value of type "
       "client.ControllerResponse"},
      {R"({"profile":1})",
       "error reading 'profile': json: cannot unmarshal number into Go value of type string"},
      {R"({"deploy":{"timeout":"1m"}})",
       "error reading 'deploy': json: cannot unmarshal string into Go struct field "
       "DeployConditionResponse.timeout of "
       "type int64"},
      {"[]", "json: cannot unmarshal array into Go value of type map[string]json.RawMessage"},
  };
  for (const Case& c : cases) {
    // A new module for each case, so that nothing from an earlier failure carries over.
    ModuleResponse m;
    base::Status s = m.UnmarshalJSON(c.json);
    ASSERT_FALSE(s) << c.json;
    EXPECT_EQ(s.error().Message(), c.error) << c.json;
  }
}

// The module's own JSON rules must also hold when it is decoded as a value in a map within a
// larger record, not just when UnmarshalJSON is called on it directly.
TEST(Modules, InsideDeltasAndSets) {
  SetResponse set;
  ASSERT_TRUE(base::json::Unmarshal(
      R"({"id":"s","modules":{"m":{"profile":"p","ctl":{"kind":"K","pods":[{"podName":"x","containerStatuses":[{"a":1}]}]}}},"shared":{},"version":3})",
      set));
  // Refers into set, so it is used before set is decoded into again below.
  const ModuleResponse& m = set.Modules->at("m");
  auto [ctl, found] = m.Get("ctl");
  ASSERT_TRUE(found);
  EXPECT_EQ((*ctl.Pods)[0].PodName, "x");
  EXPECT_EQ(
      Json(set),
      R"({"id":"s","modules":{"m":{"ctl":{"kind":"K","message":"","pods":[{"containerStatuses":[{"a":1}],"phase":"","podName":"x","revision":0,"status":""}],"replicas":0,"revision":0,"status":""},"externals":null,"profile":"p","spec":null}},"shared":{},"version":3})");
  // A string in place of a controller state fails the whole set, from two levels down.
  EXPECT_FALSE(base::json::Unmarshal(R"({"modules":{"m":{"x":"y"}}})", set));
  SetResponse fraction;
  // The version must be a whole number: 3 was accepted above, while 1.5 is refused instead of
  // being cut to 1.
  EXPECT_FALSE(base::json::Unmarshal(R"({"version":1.5})", fraction));
}

}  // namespace
}  // namespace apiclient::client
