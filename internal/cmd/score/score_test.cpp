// Pieces of the score commands that the end-to-end tests cannot reach: a
// printer that fails, and what a workload profile's schema may refer to.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "internal/cmd/score/internal.hpp"
#include "internal/cmd/test_fakes.hpp"
#include "internal/files/reader.hpp"
#include "test/harness/temp_dir.hpp"

namespace tvx::cmd::score {
namespace {

// Fails each Write with a printing error, which lets a test see what a command does when its
// output breaks.
class FailingPrinter final : public printer::Printer {
 public:
  base::Status Write(const printer::Printable&) override {
    return base::Fail(printer::NewPrintingError(base::NewError("write /dev/stdout: broken pipe")));
  }
};

// Covers both places where RunValidate prints: the good file leads to the success text, the bad
// one, which has no containers, to the findings. Either way the printing error must come back, and
// for the bad file it takes the place of the validation error. With --local the resource check is
// skipped, so no API answer is needed.
TEST(ScoreValidate, APrinterFailureIsTheCommandsError) {
  harness::TempDir dir;
  std::string good = dir.Write(
      "good.yaml", "apiVersion: score.dev/v1b1\nmetadata: {name: web}\ncontainers: {a: {image: x}}\n");
  std::string bad = dir.Write("bad.yaml", "apiVersion: score.dev/v1b1\nmetadata: {name: web}\n");
  config::Config cfg;
  testing::NoRestClient rest;
  std::istringstream in;
  Tvxctl tvx{cfg, rest, nullptr, nullptr, files::NewFileReader(in), [](std::string_view) {
               return std::make_shared<FailingPrinter>();
             }};
  for (const std::string& path : {good, bad}) {
    // Each path gets a new group, so arguments and flag values from the first run cannot reach the
    // second.
    std::unique_ptr<base::command::Command> group = NewScoreCmd(tvx);
    group->SetArgs({"validate", "--local", path});
    base::Status st = group->Execute();
    ASSERT_FALSE(st.has_value()) << path;
    EXPECT_EQ(st.error().Message(), "failed to print an object: write /dev/stdout: broken pipe") << path;
  }
}

// A reference may point into the document by pointer or by an inner $id, as in the first and third
// cases. The second case shows that $schema may name a known dialect, while the fourth shows that
// $ref to a meta-schema is refused. Other outside addresses fail in either place.
TEST(ScoreValidate, ProfileSchemaReferencesStayInside) {
  struct Case {
    std::string schema;
    bool compiles;
  };
  for (
      const Case& c : std::vector<Case>{
          {R"({"$ref":"#/$defs/a","$defs":{"a":{"type":"object"}}})", true},
          {R"({"$schema":"https://json-schema.org/draft/2019-09/schema","type":"object"})", true},
          {R"({"$defs":{"a":{"$id":"inner.json","type":"string"}},"properties":{"x":{"$ref":"inner.json"}}})",
           true},
          {R"({"$ref":"https://json-schema.org/draft/2020-12/schema"})", false},
          {R"({"$ref":"https://example.com/remote.json"})", false},
          {R"({"$ref":"other.json#/a"})", false},
          {R"({"$schema":"https://example.com/my-meta","type":"object"})", false},
      }) {
    base::Result<base::jsonschema::Schema> schema = CompileProfileSchema(nlohmann::json::parse(c.schema));
    EXPECT_EQ(schema.has_value(), c.compiles) << c.schema << (schema ? "" : "\n" + schema.error().Message());
  }
}

// The integer 30 passes as a timeout but the string "30" does not. Unknown keys fail at the top
// and inside deploy, while spec takes any key as long as it is an object. Only apiVersion is
// required.
TEST(ScoreValidate, ExtensionSchemaAcceptsWhatDeployReads) {
  base::Result<base::jsonschema::Schema> schema =
      base::jsonschema::Compiler().Compile("ext.json", nlohmann::json::parse(ExtensionSchemaText()));
  ASSERT_TRUE(schema.has_value());
  struct Case {
    std::string doc;
    bool valid;
  };
  for (const Case& c : std::vector<Case>{
           {R"({"apiVersion":"v1"})", true},
           {R"({"apiVersion":"v1","profile":"a/b","spec":{"x":1}})", true},
           {R"({"apiVersion":"v1","deploy":{"success":"all","timeout":30,"when":"before"}})", true},
           {R"({"apiVersion":"v1","deploy":{"timeout":"30"}})", false},
           {R"({"apiVersion":"v1","deploy":{"retries":2}})", false},
           {R"({"profile":"a/b"})", false},
           {R"({"apiVersion":"v1","spec":[]})", false},
           {R"({"apiVersion":"v1","extra":1})", false},
       }) {
    EXPECT_EQ(schema->IsValid(nlohmann::json::parse(c.doc)), c.valid) << c.doc;
  }
}

}  // namespace
}  // namespace tvx::cmd::score
