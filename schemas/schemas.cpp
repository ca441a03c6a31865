/*
 * Turns embedded YAML schema texts into shared validators, compiled lazily. A lookup goes from
 * SchemaNamed to the slot table, and Compiled then builds the slot's schema once through
 * compileSchema, which converts the YAML to JSON, registers it with its extra resources and
 * compiles the whole. Callers keep plain references, so the table lives until the process ends.
 * Direct callers of compileSchema get errors back, while a failure in an embedded schema ends the
 * program.
 */
#include "schemas/schemas.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "base/format/format.hpp"
#include "base/jsonschema/jsonschema.hpp"
#include "base/yaml/convert.hpp"
#include "schemas/embedded.hpp"

namespace tvx::schemas {
namespace {

class CompiledSchema final : public Validatable {
 public:
  explicit CompiledSchema(base::jsonschema::Schema schema) : schema_(std::move(schema)) {}
  base::Status Validate(const nlohmann::json& value) const override {
    // Nearly every document passes: the yes/no check answers those, and only
    // a failing one pays for the pass that collects the errors.
    if (schema_.IsValid(value)) return base::Ok();
    // Reached only for a value that IsValid refused; this second pass builds the error text.
    return schema_.Validate(value);
  }

 private:
  base::jsonschema::Schema schema_;
};

// The resources that a schema's references reach, by schema name.
std::vector<ExtraResource> ExtrasOf(std::string_view name) {
  // Only the environment schema gets an extra resource, the embedded deployment text; every other
  // name compiles alone.
  if (name != "environment") return {};
  for (const EmbeddedSchema& s : EmbeddedSchemas()) {
    if (s.name == "deployment") return {{"deployment", s.yaml}};
  }
  // Without an embedded deployment schema the list stays empty, and a reference to it is left for
  // the compiler to report.
  return {};
}

// A schema compiles on its first use, so that commands that read no document
// pay nothing for the others.
struct Slot {
  // Points into the vector that EmbeddedSchemas returns, so that vector must outlive the table and
  // keep its elements in place.
  const EmbeddedSchema* source = nullptr;
  // A once_flag can be neither copied nor moved, so slots are built in place as map nodes.
  std::once_flag once;
  std::shared_ptr<const Validatable> schema;
};

using Slots = std::map<std::string_view, Slot, std::less<>>;

Slots& AllSlots() {
  // Allocated once and never deleted, so references handed out stay valid even while static
  // objects are destroyed at exit.
  static Slots* slots = [] {
    auto* s = new Slots();
    for (const EmbeddedSchema& e : EmbeddedSchemas()) (*s)[e.name].source = &e;
    return s;
  }();
  return *slots;
}

// A schema that does not compile is a fault of the build: stop with its text.
const Validatable& Compiled(Slot& slot) {
  // Threads that ask for the same schema at once wait here for a single compilation; different
  // schemas have separate flags and do not block each other.
  std::call_once(slot.once, [&slot] {
    base::Result<std::shared_ptr<const Validatable>> schema =
        compileSchema(slot.source->name, slot.source->yaml, ExtrasOf(slot.source->name));
    if (!schema) {
      std::fprintf(stderr, "%s\n", schema.error().Message().c_str());
      std::exit(2);
    }
    slot.schema = std::move(*schema);
  });
  // call_once has returned, so the pointer is set: a failed compilation never gets this far.
  return *slot.schema;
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
  // Applies to documents that do not name a draft themselves.
  compiler.SetDefaultDraft(base::jsonschema::Draft::kDraft2020_12);
  std::string resource = base::Sprintf("schemas/%s.json", name);
  if (base::Status st = compiler.AddResource(resource, doc); !st) {
    return base::Fail(base::Errorf("failed to compile schema '%s': %w", name, st.error()));
  }
  // Extras must be registered before Compile runs, since that is when references are resolved. The
  // first one that fails to convert or register ends the compilation.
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

void MustCompileSchemas() {
  for (auto& [name, slot] : AllSlots()) (void)Compiled(slot);
}

const Validatable& SchemaNamed(std::string_view name) {
  Slots& slots = AllSlots();
  auto it = slots.find(name);
  if (it == slots.end()) {
    // A string_view need not end in a null byte, so the length is passed along with the pointer.
    std::fprintf(stderr, "no embedded schema '%.*s'\n", static_cast<int>(name.size()), name.data());
    std::abort();
  }
  return Compiled(it->second);
}

const Validatable& ScoreDeployConfigSchema() { return SchemaNamed("score_deploy_config"); }

}  // namespace tvx::schemas
