// Shared values of an application, or of one of its environments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/errors/errors.hpp"
#include "base/timefmt/time.hpp"
#include "internal/entities/kind.hpp"

namespace tvx::entities {

struct ValueMetadata {
  static constexpr std::string_view kJsonTypeName = "ValueMetadata";
  OptId AppId;
  // Present for an environment-level value.
  OptId EnvId;
  std::string Key;
  OptId OrgId;
  static constexpr auto Fields() {
    using R = ValueMetadata;
    return std::tuple{Optional("appId", &R::AppId), Optional("envId", &R::EnvId), Required("key", &R::Key),
                      Optional("orgId", &R::OrgId)};
  }
};

struct ValueEntitySecretRef {
  static constexpr std::string_view kJsonTypeName = "ValueEntitySecretRef";
  std::optional<std::string> Ref;
  std::optional<std::string> Store;
  std::optional<std::string> Value;
  std::optional<std::string> Version;
  static constexpr auto Fields() {
    using R = ValueEntitySecretRef;
    return std::tuple{Optional("ref", &R::Ref), Optional("store", &R::Store), Optional("value", &R::Value),
                      Optional("version", &R::Version)};
  }
};

struct ValueEntity {
  static constexpr std::string_view kJsonTypeName = "ValueEntity";
  std::string Description;
  std::optional<bool> IsSecret;
  std::optional<ValueEntitySecretRef> SecretRef;
  std::optional<std::string> Value;
  static constexpr auto Fields() {
    using R = ValueEntity;
    return std::tuple{Required("description", &R::Description), Optional("is_secret", &R::IsSecret),
                      Optional("secret_ref", &R::SecretRef), Optional("value", &R::Value)};
  }
};

struct ValueStatus {
  static constexpr std::string_view kJsonTypeName = "ValueStatus";
  base::timefmt::Time CreatedAt;
  std::string Source;
  base::timefmt::Time UpdatedAt;
  static constexpr auto Fields() {
    using R = ValueStatus;
    return std::tuple{Required("created_at", &R::CreatedAt), Required("source", &R::Source),
                      Required("updated_at", &R::UpdatedAt)};
  }
};

class Value final : public Document<Value, ValueMetadata, ValueEntity, std::optional<ValueStatus>>,
                    public CanIDStructureWithContext {
 public:
  static constexpr std::string_view kJsonTypeName = "Value";
  static constexpr std::string_view kTypeName = "*entities.Value";
  TVX_ENTITY_OPERATIONS
  // Environment level when the ID names an environment, or when the context
  // does and the ID names no application.
  std::vector<std::string> IDStructureWithContext(std::string_view id,
                                                  std::string_view context) const override;
};

// A secret takes its content from secret_ref.value: a non-empty plain value beside
// is_secret would be dropped and an empty secret stored, so such a document is
// refused before anything is sent.
base::Status CheckSecretContent(const Value& value);

}  // namespace tvx::entities
