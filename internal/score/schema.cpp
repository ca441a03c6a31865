/*
 * Checks a YAML text against the workload schema, which is compiled at first use and then shared.
 * The first document is converted to JSON and validated; text that cannot be read and a document
 * that breaks the schema both come back as a failed status.
 */
#include "internal/score/schema.hpp"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/json/parse.hpp"
#include "base/yaml/convert.hpp"
#include "base/yaml/reader.hpp"

namespace tvx::score {

const base::jsonschema::Schema& WorkloadSchema() {
  // C++ runs this initialiser once, even when several threads call first. The schema is never
  // deleted, so the reference stays valid while the program exits.
  static const base::jsonschema::Schema* schema = [] {
    base::Result<nlohmann::json> doc = base::json::Parse(WorkloadSchemaText());
    base::Result<base::jsonschema::Schema> compiled =
        doc ? base::jsonschema::Compiler().Compile("schemas/score-workload.json", *doc)
            : base::Result<base::jsonschema::Schema>(base::Fail(doc.error()));
    if (!compiled) {
      // Only a broken build gets here; a test compiles the schema.
      std::fprintf(stderr, "the Score workload schema does not compile: %s\n",
                   compiled.error().Message().c_str());
      std::abort();
    }
    return new base::jsonschema::Schema(std::move(*compiled));
  }();
  return *schema;
}

base::Result<nlohmann::json> FirstDocument(std::string_view text) {
  base::yaml::Reader reader(text);
  ASSIGN_OR_RETURN(std::optional<base::yaml::Document> doc, reader.Next());
  // An empty optional means the reader found no document, which is an error here and not a null
  // value.
  if (!doc) return base::Fail(base::NewError("no YAML document"));
  return base::yaml::ToJson(doc->Root());
}

base::Result<nlohmann::json> DecodeFirstDocument(std::string_view text) {
  base::Result<nlohmann::json> json = FirstDocument(text);
  // The %w keeps the cause in the chain behind the added prefix.
  if (!json) return base::Fail(base::Errorf("decoding source YAML structure: %w", json.error()));
  return json;
}

base::Status ValidateYamlSpec(std::string_view text) {
  ASSIGN_OR_RETURN(nlohmann::json doc, DecodeFirstDocument(text));
  return WorkloadSchema().Validate(doc);
}

}  // namespace tvx::score
