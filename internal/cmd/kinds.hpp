// The kinds as the command line names them, and turning ID arguments with
// their tokens ("." the current object, "+N" a deployment counted back from
// the active one, ":list" a whole collection, ":unknown" a set not yet known)
// into full IDs.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.hpp"
#include "internal/cmd/tvxctl.hpp"
#include "internal/entities/deployment.hpp"
#include "internal/entities/entity.hpp"

namespace tvx::cmd {

// ASCII lower case, as kind aliases and actions are compared.
std::string Lower(std::string_view s);

// The pieces between every `sep`, empty ones kept.
std::vector<std::string> Split(std::string_view s, char sep);

struct KindAliases {
  std::string_view kind;
  // The first is the kind's command word.
  std::vector<std::string_view> aliases;
};

// Every kind with its aliases.
const std::vector<KindAliases>& KindTable();

// The first aliases of the kind table, sorted.
std::vector<std::string> KindCommandWords();

// "unknown object type", wrapped with the text as typed.
const base::Error& ErrUnknownObjectType();

// The kind string of an alias, compared in lower case.
base::Result<std::string> NormalizeKind(std::string_view text);

// The full ID of the current object of `kind`, from the context.
base::Result<std::string> GetCurrent(Tvxctl& tvx, std::string_view kind);

// "." is the current object; any other ID is completed against the context.
base::Result<std::string> ExpandToFullID(Tvxctl& tvx, std::string_view id, std::string_view kind);

// The path of the collection that holds `id`.
base::Result<std::string> ExpandToCategory(Tvxctl& tvx, std::string_view id, std::string_view kind);

std::string LastSegmentOfID(std::string_view id);

// The entity that the last segment of `id` picks: by offset ("+N", from 0),
// else the one whose full ID is `id`.
base::Result<entities::EntityPtr> selectFromList(const std::vector<entities::EntityPtr>& list,
                                                 std::string_view id);

// The deployments that full IDs ending in a deployment ID or an offset name,
// in the same order.
base::Result<std::vector<std::shared_ptr<const entities::Deployment>>> getDeploysByOffsets(
    Tvxctl& tvx, const std::vector<std::string>& full_ids);

// An expanded full ID with its offsets and ":unknown" set replaced by IDs
// that the service gives.
base::Result<std::string> resolveFullIDs(Tvxctl& tvx, std::string_view full_id);

}  // namespace tvx::cmd
