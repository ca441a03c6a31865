// JSON-Schema validation for drafts 2020-12 and 2019-09 (draft-07 documents
// are read too), over nlohmann::json values.
//
// A `Compiler` holds the schema documents that references may reach: the
// resources the caller added and the embedded meta-schemas of the two drafts.
// Nothing is ever fetched. `Compile` turns one resource into a `Schema`, an
// immutable, thread-safe program that validates any number of instances.
//
// A violation is an `Error` of kind `ValidationError`: the root of a tree of
// causes. Its one-line text names the first leaf:
//   validation failed at /entity (schemas/application.yaml#/properties/entity/required):
//   missing properties "name"
// that is the instance location ("/" for the whole document), the absolute
// location of the failing keyword and what failed. The wording is stable.
#pragma once

#include <array>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.hpp"

namespace base::jsonschema {

enum class Draft { kDraft7, kDraft2019_09, kDraft2020_12 };

namespace internal {
struct Program;
struct SchemaNode;

// A step of the keyword location that a reference started. Only the
// reference is kept: the text is spelled out for the errors that need it.
struct Frame {
  const SchemaNode* owner = nullptr;  // the node holding the reference; null for the root
  std::string_view keyword;
  size_t entry_length = 0;  // length of the referenced node's document pointer
};
}  // namespace internal

// One node of a violation's cause tree.
struct ValidationError {
  // JSON pointer into the instance; empty for the whole document.
  std::string instance_location;
  std::string message;
  std::vector<ValidationError> causes;

  // Path of keywords from the schema's root, through references ("/properties/a/$ref/type").
  std::string keyword_location() const;
  // Where the keyword sits: the resource's URI, '#', and its pointer there.
  std::string absolute_keyword_location() const;

  // The first node without causes, depth first (this node when it has none).
  const ValidationError& FirstLeaf() const;
  // Every node without causes, depth first.
  std::vector<const ValidationError*> Leaves() const;

  // Both keyword locations are spelled out when read: most errors are
  // thrown away unread (failed alternatives) or only their message is shown.
  // What they need is kept here, pointing into the compiled program that
  // `program` keeps alive.
  static constexpr size_t kInlineFrames = 3;
  std::shared_ptr<const internal::Program> program;
  const internal::SchemaNode* node = nullptr;
  std::string_view keyword;
  std::array<internal::Frame, kInlineFrames> frames{};
  size_t frame_count = 0;
  // Set instead of `frames` when the references were nested deeper than they hold.
  std::string deep_keyword_location;
};

// `pointer`, or "/" for the empty pointer of the whole document.
std::string DisplayLocation(std::string_view pointer);

// A compiled schema. Copies share the compiled form.
class Schema {
 public:
  // Ok when `instance` satisfies the schema, else an error of kind ValidationError.
  Status Validate(const nlohmann::json& instance) const;

  // True when `instance` satisfies the schema; builds no error.
  bool IsValid(const nlohmann::json& instance) const;

  // The absolute location of the schema's root ("schemas/deployment.yaml#").
  const std::string& Location() const;

 private:
  friend class Compiler;
  Schema(std::shared_ptr<const internal::Program> program, const internal::SchemaNode* root);

  std::shared_ptr<const internal::Program> program_;
  const internal::SchemaNode* root_;
};

class Compiler {
 public:
  Compiler();
  ~Compiler();
  Compiler(const Compiler&) = delete;
  Compiler& operator=(const Compiler&) = delete;

  // The draft of documents that name none in "$schema" (2020-12 unless set).
  // Applies to resources added afterwards.
  void SetDefaultDraft(Draft draft);

  // Whether references may reach the embedded meta-schemas (they may unless
  // turned off). Off, a schema of outside origin reaches only the resources
  // added to this compiler; "$schema" naming one of the drafts still works.
  void SetMetaSchemaReferences(bool allowed);

  // Adds `schema` as the resource `uri` (absolute, relative such as
  // "schemas/deployment.yaml", or empty), so that references can reach it and
  // `Compile` can compile it. Its "$id", if any, resolves against `uri`.
  Status AddResource(std::string_view uri, const nlohmann::json& schema);

  // Compiles the resource `uri` (added before, or an embedded meta-schema),
  // optionally with a fragment ("schemas/a.json#/$defs/b").
  Result<Schema> Compile(std::string_view uri);

  // Adds `schema` under `uri` and compiles it.
  Result<Schema> Compile(std::string_view uri, const nlohmann::json& schema);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace base::jsonschema
