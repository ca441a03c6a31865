// The one interface of every object kind, and the helpers all kinds share.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.hpp"
#include "base/json/writer.hpp"
#include "internal/printer/printer.hpp"

namespace tvx::entities {

// The apiVersion of every entity document that the program builds itself.
inline constexpr std::string_view kApiVersion = "entity.tarvex.example/v1b1";

// An ID that may be absent; present but empty is a different thing.
using OptId = std::optional<std::string>;

// Every kind is also a row of the table printer.
class Entity : public printer::TablePrintable {
 public:
  // The object's full ID path, "-" standing for every optional ID it lacks.
  virtual std::string GetFullID() const = 0;
  // Its own ID in its collection; empty when the document names none.
  virtual std::string GetID() const = 0;
  virtual std::string GetKind() const = 0;
  // GetTableFieldsNames and GetTableFieldsValues (the table row) never fail.
  // The kind's ID pattern: collection names and "{placeholders}".
  virtual std::vector<std::string> IDStructure(std::string_view id) const = 0;
  // Replaces the IDs of the levels that are given and that the kind has.
  virtual void SetIds(const OptId& org, const OptId& app, const OptId& env) = 0;
  // The IDs that the kind needs are present, and the organization ID is well formed.
  virtual base::Status ValidateIds() const = 0;
  // Fills the IDs from a full ID path.
  virtual void SetFullID(std::string_view full_id) = 0;
  // The entity document.
  virtual void WriteJsonTo(base::json::Writer& w) const = 0;
};

using EntityPtr = std::shared_ptr<Entity>;

inline void WriteJson(base::json::Writer& w, const Entity& e) { e.WriteJsonTo(w); }

// Kinds whose ID pattern depends on the context as well as on the ID.
class CanIDStructureWithContext {
 public:
  virtual ~CanIDStructureWithContext() = default;
  virtual std::vector<std::string> IDStructureWithContext(std::string_view id,
                                                          std::string_view context) const = 0;
};

// The segment after the first segment equal to `name` that has one after it;
// empty when there is none. The path is split at every "/", empty segments kept.
std::string extractParam(std::string_view path, std::string_view name);
// The same, absent when the segment is missing or empty.
OptId extractParamPtr(std::string_view path, std::string_view name);

}  // namespace tvx::entities
