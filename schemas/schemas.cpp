#include "schemas/schemas.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "base/format/format.hpp"
#include "base/jsonschema/jsonschema.hpp"
#include "base/yaml/convert.hpp"
#include "schemas/embedded.hpp"

namespace tvx::schemas {
namespace {

class CompiledSchema final : public Validatable {
 public:
  explicit CompiledSchema(base::jsonschema::Schema schema) : schema_(std::move(schema)) {}
  base::Status Validate(const nlohmann::json& value) const override { return schema_.Validate(value); }

 private:
  base::jsonschema::Schema schema_;
};

using Compiled = std::map<std::string, std::shared_ptr<const Validatable>, std::less<>>;

// The resources that a schema's references reach, by schema name.
std::vector<ExtraResource> ExtrasOf(std::string_view name) {
  if (name != "environment") return {};
  for (const EmbeddedSchema& s : EmbeddedSchemas()) {
    if (s.name == "deployment") return {{"deployment", s.yaml}};
  }
  return {};
}

const Compiled& All() {
  static const Compiled* compiled = [] {
    auto* c = new Compiled();
    for (const EmbeddedSchema& s : EmbeddedSchemas()) {
      base::Result<std::shared_ptr<const Validatable>> schema =
          compileSchema(s.name, s.yaml, ExtrasOf(s.name));
      if (!schema) {
        std::fprintf(stderr, "%s\n", schema.error().Message().c_str());
        std::exit(2);
      }
      c->emplace(std::string(s.name), std::move(*schema));
    }
    return c;
  }();
  return *compiled;
}

}  // namespace

base::Result<nlohmann::json> parseYAML(std::string_view name, std::string_view yaml) {
  base::Result<nlohmann::json> json = base::yaml::FirstDocumentToJson(yaml);
  if (!json)
    return base::Fail(base::Errorf("failed to convert YAML to JSON for schema '%s': %w", name, json.error()));
  return json;
}

base::Result<std::shared_ptr<const Validatable>> compileSchema(std::string_view name, std::string_view yaml,
                                                               const std::vector<ExtraResource>& extra) {
  ASSIGN_OR_RETURN(nlohmann::json doc, parseYAML(name, yaml));
  base::jsonschema::Compiler compiler;
  compiler.SetDefaultDraft(base::jsonschema::Draft::kDraft2020_12);
  std::string resource = base::Sprintf("schemas/%s.json", name);
  if (base::Status st = compiler.AddResource(resource, doc); !st) {
    return base::Fail(base::Errorf("failed to compile schema '%s': %w", name, st.error()));
  }
  for (const ExtraResource& e : extra) {
    std::string extra_name = base::Sprintf("schemas/%s.yaml", e.name);
    ASSIGN_OR_RETURN(nlohmann::json extra_doc, parseYAML(extra_name, e.yaml));
    if (base::Status st = compiler.AddResource(extra_name, extra_doc); !st) {
      return base::Fail(
          base::Errorf("failed to compile additional schema '%s' '%s': %w", name, e.name, st.error()));
    }
  }
  base::Result<base::jsonschema::Schema> schema = compiler.Compile(resource);
  if (!schema) return base::Fail(base::Errorf("failed to compile schema '%s': %w", name, schema.error()));
  return std::make_shared<CompiledSchema>(std::move(*schema));
}

void MustCompileSchemas() { (void)All(); }

const Validatable& SchemaNamed(std::string_view name) {
  const Compiled& all = All();
  auto it = all.find(name);
  if (it == all.end()) {
    std::fprintf(stderr, "no embedded schema '%.*s'\n", static_cast<int>(name.size()), name.data());
    std::abort();
  }
  return *it->second;
}

const Validatable& ScoreDeployConfigSchema() { return SchemaNamed("score_deploy_config"); }

}  // namespace tvx::schemas
