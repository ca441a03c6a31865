/*
 * Checks the schemas by the exact error texts they give for small YAML documents. Violation runs a
 * document through a named schema and gives its message, or an empty string on success, so that
 * one comparison covers both outcomes. Further tests follow a document through validation into a
 * record, and feed compileSchema broken input to see which stage reports it.
 */
#include "schemas/schemas.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/yaml/convert.hpp"
#include "internal/entities/entities.hpp"

namespace tvx::schemas {
namespace {

// value() is called without a check, so the YAML passed in must itself convert; broken YAML is
// tested through compileSchema instead.
nlohmann::json Doc(std::string_view yaml) { return base::yaml::FirstDocumentToJson(yaml).value(); }

// The error of validating `yaml` against the named schema, or "".
std::string Violation(std::string_view schema, std::string_view yaml) {
  base::Status st = SchemaNamed(schema).Validate(Doc(yaml));
  return st ? "" : st.error().Message();
}

TEST(Schemas, EveryEmbeddedSchemaCompiles) {
  // A schema that does not compile ends the whole test process here with status 2 instead of
  // failing one expectation.
  MustCompileSchemas();
  for (const char* name :
       {"active_resource", "application", "artefact_version", "deployment_error", "deployment",
        "resource_type", "environment", "environment_type", "organization", "resource_account",
        "resource_definition", "resource_driver", "score_deploy_config", "set", "value", "delta"}) {
    // An empty object lacks the required keys, so each schema is expected to refuse it at the
    // root. Position 0 means that the message begins with this text; the rest differs by schema.
    EXPECT_EQ(Violation(name, "{}").find("validation failed at / (schemas/"), 0u) << name;
  }
}

struct Case {
  std::string schema;
  std::string yaml;
  std::string violation;  // "" when the document passes
};

TEST(Schemas, Documents) {
  // Ends with a newline at the top level, so a case can append another top-level key such as
  // `status: {}`.
  const std::string app = "apiVersion: v\nkind: Application\nmetadata: {id: shop}\nentity: {name: Shop}\n";
  const std::string env =
      "apiVersion: v\nkind: Environment\nmetadata: {id: dev}\nentity: {name: Dev, type: development}\n";
  // A violation reads as the path in the document, the schema location with the failing keyword,
  // then the detail. With `id: 5` the path is /metadata/id and the keyword is type. The passing
  // cases matter as much, as they pin what the schemas leave open: an unknown key `elsewhere` in a
  // definition's entity is accepted, while `other` inside driver_inputs is not. The environment
  // case fails inside the deployment schema, which shows that the reference is followed.
  const std::vector<Case> cases = {
      {"application", app, ""},
      {"application", app + "status: {}\n",
       "validation failed at /status (schemas/application.yaml#/properties/status/required): missing "
       "properties "
       "\"created_at\", \"created_by\""},
      {"application", "apiVersion: v\nkind: Application\nmetadata: {id: shop}\nentity: {}\n",
       "validation failed at /entity (schemas/application.yaml#/properties/entity/required): missing "
       "properties "
       "\"name\""},
      {"application", "apiVersion: v\nkind: Application\nmetadata: {id: 5}\nentity: {name: n}\n",
       "validation failed at /metadata/id "
       "(schemas/application.yaml#/properties/metadata/properties/id/type): wanted "
       "type string, found integer"},
      {"environment",
       env + "status:\n  created_at: x\n  created_by: u\n  last_deploy:\n    apiVersion: v\n    kind: "
             "Deployment\n"
             "    metadata: {}\n    entity: {}\n    status: {created_at: x}\n",
       "validation failed at /status/last_deploy/status "
       "(schemas/deployment.yaml#/properties/status/required): "
       "missing properties \"created_by\", \"export_file\", \"export_status\", \"from_id\", \"status\", "
       "\"status_changed_at\""},
      {"resource_definition",
       "apiVersion: v\nkind: Definition\nmetadata: {id: d}\n"
       "entity: {name: n, type: t, driver_type: d, driver_inputs: {values: {}, other: {}}}\n",
       "validation failed at /entity/driver_inputs "
       "(schemas/resource_definition.yaml#/properties/entity/properties/"
       "driver_inputs/additionalProperties): additional properties \"other\" not allowed"},
      {"resource_definition",
       "apiVersion: v\nkind: Definition\nmetadata: {id: d, x: 1}\nentity: {name: n, type: t, "
       "driver_type: d, elsewhere: 1}\n",
       ""},
      {"value", "apiVersion: v\nkind: Value\nmetadata: {key: K}\nentity: {value: x}\n",
       "validation failed at /entity (schemas/value.yaml#/properties/entity/required): missing properties "
       "\"description\""},
      {"delta", "apiVersion: v\nkind: Delta\nmetadata: {}\nentity: {}\n", ""},
      {"artefact_version",
       "apiVersion: v\nkind: ArtefactVersion\nmetadata: {}\nentity: {type: t, name: n}\nstatus: {created_at: "
       "x}\n",
       ""},
      {"artefact_version",
       "apiVersion: v\nkind: ArtefactVersion\nmetadata: {}\nentity: {type: t, name: n}\nstatus: {created_by: "
       "u}\n",
       "validation failed at /status (schemas/artefact_version.yaml#/properties/status/required): missing "
       "properties "
       "\"created_at\""},
      {"resource_driver",
       "apiVersion: v\nkind: ResourceDriver\nmetadata: {id: d}\n"
       "entity: {account_types: [], inputs_schema: {}, type: t, template: [1]}\n",
       "validation failed at /entity/template "
       "(schemas/resource_driver.yaml#/properties/entity/properties/template/"
       "type): wanted type object or string, found array"},
      {"environment_type",
       "apiVersion: v\nkind: EnvironmentType\nmetadata: {id: t}\nentity: {description: d}\n"
       "status: 5\n",
       ""},
  };
  // The YAML is printed on failure because cases carry no name of their own.
  for (const Case& c : cases) EXPECT_EQ(Violation(c.schema, c.yaml), c.violation) << c.yaml;
}

TEST(Schemas, ScoreDeployConfig) {
  const std::string head = "apiVersion: config.tarvex.example/v1b1\nkind: ScoreDeployConfig\n";
  EXPECT_EQ(Violation("score_deploy_config", head + "workloads: [{specFile: s.yaml}]\n"), "");
  // This check and the next each change one header value, first apiVersion and then kind. They
  // expect some error and leave its text open.
  EXPECT_NE(Violation("score_deploy_config", "apiVersion: x/v1\nkind: ScoreDeployConfig\nworkloads: []\n"),
            "");
  EXPECT_NE(Violation("score_deploy_config",
                      "apiVersion: config.tarvex.example/v1b1\nkind: ScoreDeployConfigs\nworkloads: []\n"),
            "");
  // The document path carries the index of the workload, 0, while the schema path says `items`, as
  // one subschema serves all elements.
  EXPECT_EQ(Violation("score_deploy_config", head + "workloads: [{image: i}]\n"),
            "validation failed at /workloads/0 (schemas/score_deploy_config.yaml#/properties/workloads/items/"
            "required): missing properties \"specFile\"");

  base::Result<entities::ScoreDeployConfig> cfg = ValidateAndConvert<entities::ScoreDeployConfig>(
      ScoreDeployConfigSchema(), Doc(head + "workloads: [{specFile: s.yaml, image: img}]\n"));
  // ASSERT rather than EXPECT, because the lines below dereference the result; the same holds for
  // the size check before the element is read.
  ASSERT_TRUE(cfg) << cfg.error().Message();
  ASSERT_EQ(cfg->Workloads.size(), 1u);
  EXPECT_EQ(cfg->Workloads[0].Image, std::optional<std::string>("img"));
}

TEST(ValidateAndConvert, KeepsKnownKeysOnly) {
  // The schema lets `extra` in metadata pass; it is the decoding into the record that drops it.
  base::Result<entities::Application> app = ValidateAndConvert<entities::Application>(
      SchemaNamed("application"),
      Doc("apiVersion: v\nkind: Application\nmetadata: {id: shop, extra: 1}\nentity: {name: Shop}\n"));
  ASSERT_TRUE(app) << app.error().Message();
  // The raw text fixes the key order as well, and shows that the absent status is left out instead
  // of being written as null.
  EXPECT_EQ(base::json::Marshal(*app).value(),
            R"({"apiVersion":"v","entity":{"name":"Shop"},"kind":"Application","metadata":{"id":"shop"}})");

  // Formats are not checked; the record's time decoding is.
  base::Result<entities::Application> bad_time = ValidateAndConvert<entities::Application>(
      SchemaNamed("application"),
      Doc("apiVersion: v\nkind: Application\nmetadata: {id: shop}\nentity: {name: S}\n"
          "status: {created_at: soon, created_by: u}\n"));
  // "soon" is a string and so satisfies the schema; the failure has to come from decoding
  // created_at as a time.
  ASSERT_FALSE(bad_time);
  // The missing "validation failed" text proves which of the two stages refused the document.
  EXPECT_EQ(bad_time.error().Message().find("validation failed"), std::string::npos)
      << bad_time.error().Message();
}

TEST(CompileSchema, Failures) {
  // Gives an empty string when compilation succeeds. No expected prefix is found in that, so an
  // unexpected success fails the check too.
  auto failure = [](std::string_view name, std::string_view yaml, std::vector<ExtraResource> extra = {}) {
    base::Result<std::shared_ptr<const Validatable>> s = compileSchema(name, yaml, extra);
    return s ? std::string() : s.error().Message();
  };
  // rfind with position 0 tries the start of the text only, which makes it a prefix test; the
  // parser's own wording after the prefix is left open.
  EXPECT_EQ(failure("broken", "a: [").rfind("failed to convert YAML to JSON for schema 'broken': ", 0), 0u);
  // The main schema is sound YAML here and the extra one is not. The message names
  // 'schemas/deployment.yaml' because compileSchema hands that resource name to parseYAML.
  EXPECT_EQ(failure("env", "$ref: ./deployment.yaml\n", {{"deployment", "a: ["}})
                .rfind("failed to convert YAML to JSON for schema 'schemas/deployment.yaml': ", 0),
            0u);
  // Valid YAML but not a valid schema, since `type` takes a name or a list of names. Registering
  // and compiling share this prefix, so the test holds whichever step refuses it.
  EXPECT_EQ(failure("typed", "type: 5\n").rfind("failed to compile schema 'typed': ", 0), 0u);
  // No extra resource supplies missing.yaml, so the reference has nothing to resolve to.
  EXPECT_EQ(failure("dangling", "$ref: ./missing.yaml\n").rfind("failed to compile schema 'dangling': ", 0),
            0u);
}

}  // namespace
}  // namespace tvx::schemas
