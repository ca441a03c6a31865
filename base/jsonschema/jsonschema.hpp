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

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.hpp"

namespace base::jsonschema {

enum class Draft { kDraft7, kDraft2019_09, kDraft2020_12 };

namespace internal {
struct ErrorStore;
struct Program;
struct SchemaNode;
}  // namespace internal

// A text of an error tree. It views storage that the tree shares, which
// lives as long as the tree or any copy of one of its errors.
class ErrorText : public std::string_view {
 public:
  ErrorText() = default;
  constexpr explicit ErrorText(std::string_view text) : std::string_view(text) {}
  explicit operator std::string() const { return std::string(data(), size()); }
  friend std::string operator+(std::string a, ErrorText b) { return std::move(a.append(b)); }
  friend std::string operator+(ErrorText a, std::string_view b) { return std::string(a).append(b); }
  // As text, where a test prints one.
  friend void PrintTo(const ErrorText& text, std::ostream* os);
};

// One node of a violation's cause tree.
struct ValidationError {
  ValidationError() = default;
  ValidationError(const ValidationError& other);
  ValidationError& operator=(const ValidationError& other);
  ValidationError(ValidationError&&) noexcept = default;
  ValidationError& operator=(ValidationError&&) noexcept = default;
  ~ValidationError() = default;

  // JSON pointer into the instance; empty for the whole document.
  ErrorText instance_location;
  ErrorText message;
  std::vector<ValidationError> causes;

  // Path of keywords from the schema's root, through references ("/properties/a/$ref/type").
  std::string keyword_location() const;
  // Where the keyword sits: the resource's URI, '#', and its pointer there.
  std::string absolute_keyword_location() const;

  // The first node without causes, depth first (this node when it has none).
  const ValidationError& FirstLeaf() const;
  // Every node without causes, depth first.
  std::vector<const ValidationError*> Leaves() const;

  // Both keyword locations are spelled out when read: most are never read.
  // What they need is kept here and in the store, which keeps the compiled
  // program alive. Within a tree only the root owns the store: a validation
  // makes no reference count per error. A copy owns it too.
  const internal::ErrorStore* store = nullptr;
  std::shared_ptr<const internal::ErrorStore> owner;
  const internal::SchemaNode* node = nullptr;
  std::string_view keyword;
  // The reference frames of the keyword location, in the store.
  uint32_t frame_start = 0;
  uint32_t frame_count = 0;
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
