/*
 * Checks the template driver from the outside: inputs are built from JSON literals, run through
 * GenerateDriverOutput, and compared with exact outputs or exact error messages. The cases cover
 * how rendered text is read as YAML, what each step sees of earlier ones, the fallback for
 * secrets, and what is logged on failure. The logging test swaps the process-wide default logger
 * for a collecting one and puts the old one back. The path and kind helpers are tested directly at
 * the end.
 */
#include <gtest/gtest.h>

#include "drivers/drivers.hpp"
#include "internal/logging/log.hpp"

namespace drivers {
namespace {

// The id, type, image and cookie are fixed, so the expected texts in the tests can spell them out,
// such as shared.test-id for {{ .id }}.
Inputs WithValues(const std::string& values_json, const std::string& secrets_json = "{}") {
  return Inputs{.GUResID = "shared.test-id",
                .Type = "postgres",
                .Resource = {{"image", "nginx"}},
                .Driver = {.Values = Json::parse(values_json), .Secrets = Json::parse(secrets_json)},
                .Cookie = {{"n", 1}}};
}

// Wraps the template under the key "v", because a bare outputs template must render to an object,
// while a nested one may give a number, a list or null.
Json OutputValues(const std::string& outputs_template) {
  Inputs in = WithValues("{}");
  in.Driver.Values["templates"]["outputs"] = {{"v", outputs_template}};
  base::Result<Outputs> out = GenerateDriverOutput(in);
  // The streamed part is evaluated only when the check fails, so error() is not called on a good
  // result.
  EXPECT_TRUE(out.has_value()) << outputs_template << ": " << out.error().Message();
  if (!out) return nullptr;
  return out->Resource.Values.value("v", Json());
}

TEST(TemplateDriver, RenderedTextsAreReadAsYaml) {
  // "a: b: c" is not valid YAML but contains no action, so it comes back as a string. The 46 is
  // the length of that template's own source text, which it reads through
  // .driver.values.templates.
  struct Case {
    std::string text;
    Json value;
  } cases[] = {
      {"host: {{ .id }}", {{"host", "shared.test-id"}}},
      {"port: 8080", {{"port", 8080}}},
      {"8080", 8080},
      {"yes", true},
      {"", nullptr},
      {"{{ \"  \" }}", nullptr},
      {"a: b: c", "a: b: c"},
      {"- {{ .resource.image }}\n- {{ .cookie.n }}", {"nginx", 1}},
      {"{{ .driver.values.templates.outputs.v | len }}", 46},
      {"{{ .missing }}", "<no value>"},
  };
  for (const Case& c : cases) EXPECT_EQ(OutputValues(c.text), c.value) << c.text;
}

TEST(TemplateDriver, StepsSeeWhatEarlierStepsMade) {
  // init cannot see itself, so prefix becomes "shared.test-id-<no value>" and host adds ".example"
  // to it. port prints "map[]" because .outputs is still empty while the values are rendered. The
  // host text then passes through secrets into the cookie.
  Inputs in = WithValues(R"({"templates": {
      "init": "prefix: {{ .id }}-{{ .init }}",
      "outputs": {"host": "{{ .init.prefix }}.example", "port": "{{ .outputs }}"},
      "secrets": "pw: {{ .outputs.values.host }}",
      "cookie": "c: {{ .outputs.secrets.pw }}",
      "manifests": "a: {location: x, data: {k: '{{ .outputs.values.host }}', c: '{{ .cookie.n }}'}}"
    }})");
  base::Result<Outputs> out = GenerateDriverOutput(in);
  ASSERT_TRUE(out.has_value()) << out.error().Message();
  EXPECT_EQ(out->Resource.Values,
            Json::parse(R"({"host": "shared.test-id-<no value>.example", "port": "map[]"})"));
  EXPECT_EQ(out->Resource.Secrets, Json::parse(R"({"pw": "shared.test-id-<no value>.example"})"));
  EXPECT_EQ(out->Cookie, Json::parse(R"({"c": "shared.test-id-<no value>.example"})"));
  ASSERT_EQ(out->Manifests.size(), 1u);
  EXPECT_EQ(out->Manifests[0].Location, "x");
  // "c" is the string "1", not a number, since the template puts quotes around it in the YAML. It
  // comes from the n of the incoming cookie, not from the cookie just made.
  EXPECT_EQ(out->Manifests[0].Data, Json::parse(R"({"k": "shared.test-id-<no value>.example", "c": "1"})"));
  EXPECT_EQ(out->GUResID, "shared.test-id");
  EXPECT_EQ(out->Type, "postgres");
}

TEST(TemplateDriver, SecretsFallBackToTheSecretTemplates) {
  // The empty "secrets" template below renders to null, which sends the driver to these templates.
  const std::string secret_templates = R"({"templates": {"outputs": "pw: s3cret"}})";
  base::Result<Outputs> out =
      GenerateDriverOutput(WithValues(R"({"templates": {"secrets": ""}})", secret_templates));
  ASSERT_TRUE(out.has_value()) << out.error().Message();
  EXPECT_EQ(out->Resource.Secrets, Json::parse(R"({"pw": "s3cret"})"));

  // Without any templates every step yields null, so the outputs keep their defaults and the plain
  // "port" value is not copied into them.
  out = GenerateDriverOutput(WithValues(R"({"port": 1})"));
  ASSERT_TRUE(out.has_value()) << out.error().Message();
  EXPECT_TRUE(out->Resource.Values.empty());
  EXPECT_TRUE(out->Resource.Secrets.empty());
  EXPECT_TRUE(out->Cookie.is_null());
  EXPECT_TRUE(out->Manifests.empty());
}

TEST(TemplateDriver, Failures) {
  // Whole messages are compared, so wording and paths are both fixed here. The key a-b needs the
  // bracket form because of its hyphen. The location of 5 is reported although data is missing
  // too, as location is checked first.
  struct Case {
    std::string values;
    std::string message;
  } cases[] = {
      {R"({"templates": {"outputs": "{{ .id "}})",
       "error parsing template: .outputs.values:1: unclosed action"},
      {R"({"templates": {"init": {"a-b": ["{{ fail \"no\" }}"]}}})",
       "error executing template: .init[\"a-b\"][0]:1:3: executing \".init[\\\"a-b\\\"][0]\" at <fail "
       "\"no\">: "
       "error calling fail: no"},
      {R"({"templates": {"outputs": "{{ .id }}: b: c"}})",
       "generated template .outputs.values was not valid YAML: yaml: mapping values are not allowed in this "
       "context"},
      {R"({"templates": {"outputs": "- 1"}})",
       "output .resource.values should be object, got []interface {}"},
      {R"({"templates": {"secrets": "7"}})", "output .resource.secrets should be object, got float64"},
      {R"({"templates": {"manifests": "- 1"}})", "manifest templates must render to an object, got array"},
      {R"({"templates": {"manifests": "a: 1"}})",
       "manifest object must have \"location\" and \"data\" properties, got number instead of an object, "
       "error in "
       ".manifests.a"},
      {R"({"templates": {"manifests": "a: {data: {}}"}})",
       "manifest object must have \"location\" and \"data\" properties, \"location\" property missing, error "
       "in "
       ".manifests.a"},
      {R"({"templates": {"manifests": "a: {location: 5}"}})",
       "\"location\" property on Manifest object must be a string, got number, error in .manifests.a"},
      {R"({"templates": {"manifests": "my-app: {location: x}"}})",
       "manifest object must have \"location\" and \"data\" properties, \"data\" property missing, error in "
       ".manifests[\"my-app\"]"},
      {R"({"templates": {"manifests": "a: {location: x, data: [1]}"}})",
       "\"data\" property on Manifest object must be an object, got array, error in .manifests.a"},
  };
  for (const Case& c : cases) {
    base::Result<Outputs> out = GenerateDriverOutput(WithValues(c.values));
    ASSERT_FALSE(out.has_value()) << c.values;
    EXPECT_EQ(out.error().Message(), c.message);
  }
}

// Collects the records that the driver logs.
class Capture final : public veldra::logging::Handler {
 public:
  // Keeps a reference, so the vector must outlive every logger that holds this handler.
  explicit Capture(std::vector<veldra::logging::Record>& records) : records_(records) {}
  bool Enabled(veldra::logging::Level) const override { return true; }
  base::Status Handle(const veldra::logging::Record& r) const override {
    records_.push_back(r);
    return base::Ok();
  }
  // No derived handler is offered, so this class suits only loggers used without added attributes
  // or groups.
  std::shared_ptr<const Handler> WithAttrs(std::vector<veldra::logging::Attr>) const override {
    return nullptr;
  }
  std::shared_ptr<const Handler> WithGroup(std::string) const override { return nullptr; }

 private:
  std::vector<veldra::logging::Record>& records_;
};

TEST(TemplateDriver, InvalidYamlIsLoggedWithoutTheRenderedText) {
  std::vector<veldra::logging::Record> records;
  veldra::logging::Logger before = veldra::logging::Default();
  veldra::logging::SetDefault(veldra::logging::Logger(std::make_shared<Capture>(records)));
  // This renders to "pw: hunter2: x", which is not YAML and differs from its source, so the driver
  // logs a record and fails.
  base::Result<Outputs> out = GenerateDriverOutput(
      WithValues(R"({"templates": {"outputs": "pw: {{ .driver.secrets.pw }}: x"}})", R"({"pw": "hunter2"})"));
  // Restored before the assertions: a failing ASSERT leaves the test at once, and the default
  // logger would then still refer to the local records.
  veldra::logging::SetDefault(before);
  ASSERT_FALSE(out.has_value());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, veldra::logging::Level::kError);
  EXPECT_EQ(records[0].message, "Generated template was not valid YAML");
  std::vector<std::string> keys;
  for (const veldra::logging::Attr& a : records[0].attrs) {
    keys.push_back(a.key);
    // The reader's error text is searched as well, since it is logged beside the template path.
    EXPECT_EQ(a.value.text().find("hunter2"), std::string::npos) << a.key;
  }
  // The exact list makes the test fail when an attribute is added to the record.
  EXPECT_EQ(keys, (std::vector<std::string>{"template", "err"}));
}

TEST(PathSegments, KeysAndKinds) {
  EXPECT_EQ(asJsonPathSegment("my_app$1"), ".my_app$1");
  // A leading digit, a quote and an empty key each rule out the dotted form.
  EXPECT_EQ(asJsonPathSegment("1a"), "[\"1a\"]");
  EXPECT_EQ(asJsonPathSegment("a\"b"), "[\"a\\\"b\"]");
  EXPECT_EQ(asJsonPathSegment(""), "[\"\"]");
  EXPECT_EQ(toJSONObjectName(Json()), "null");
  EXPECT_EQ(toJSONObjectName(true), "boolean");
  EXPECT_EQ(toJSONObjectName(1.5), "number");
  EXPECT_EQ(toJSONObjectName(Json::object()), "object");
}

}  // namespace
}  // namespace drivers
