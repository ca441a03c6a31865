// The Score deploy configuration: the Score workloads deployed together.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json/decode.hpp"
#include "base/json/writer.hpp"
#include "internal/entities/fields.hpp"

namespace tvx::entities {

// The one apiVersion that a configuration may have.
inline constexpr std::string_view kScoreDeployConfigApiVersion = "config.tarvex.example/v1b1";

// Text restricted to its allowed values when decoded (not when built in code).
struct ScoreDeployConfigApiVersion {
  // Each restricted text has a type of its own so that overload resolution picks the checking
  // ReadJson below, which a plain std::string member would not reach.
  static constexpr std::string_view kJsonTypeName = "ScoreDeployConfigApiVersion";
  std::string value;
};
struct ScoreDeployConfigKind {
  static constexpr std::string_view kJsonTypeName = "ScoreDeployConfigKind";
  std::string value;
};
// out changes only when the text matches an allowed value; otherwise the decoder holds the error,
// and the caller has to test it.
void ReadJson(base::json::Decoder& d, const nlohmann::json& v, ScoreDeployConfigApiVersion& out);
void ReadJson(base::json::Decoder& d, const nlohmann::json& v, ScoreDeployConfigKind& out);
// Writes the held text unchecked. Since value starts out empty, code that builds a configuration
// must set kScoreDeployConfigApiVersion itself.
inline void WriteJson(base::json::Writer& w, const ScoreDeployConfigApiVersion& v) { w.String(v.value); }
inline void WriteJson(base::json::Writer& w, const ScoreDeployConfigKind& v) { w.String(v.value); }

// SpecFile is the one Required member. For the optional texts, absent stays distinct from empty.
struct ScoreDeployConfigWorkloadsElem {
  static constexpr std::string_view kJsonTypeName = "ScoreDeployConfigWorkloadsElem";
  std::optional<std::string> ExtensionsFile;
  std::optional<std::string> Image;
  std::optional<std::string> Name;
  std::optional<std::string> OverridesFile;
  // Free-form (ScoreDeployConfigWorkloadsElemPropertyOverrides), keyed by property path.
  nlohmann::json PropertyOverrides;
  std::string SpecFile;
  static constexpr auto Fields() {
    using R = ScoreDeployConfigWorkloadsElem;
    return std::tuple{Optional("extensionsFile", &R::ExtensionsFile),
                      Optional("image", &R::Image),
                      Optional("name", &R::Name),
                      Optional("overridesFile", &R::OverridesFile),
                      OptionalMap("propertyOverrides", &R::PropertyOverrides),
                      Required("specFile", &R::SpecFile)};
  }
};

// apiVersion and kind decode through the restricted types, so a document of another version or
// kind fails while its fields are read.
struct ScoreDeployConfig {
  static constexpr std::string_view kJsonTypeName = "ScoreDeployConfig";
  ScoreDeployConfigApiVersion ApiVersion;
  ScoreDeployConfigKind Kind;
  std::vector<ScoreDeployConfigWorkloadsElem> Workloads;
  static constexpr auto Fields() {
    using R = ScoreDeployConfig;
    return std::tuple{Required("apiVersion", &R::ApiVersion), Required("kind", &R::Kind),
                      Required("workloads", &R::Workloads)};
  }
};

}  // namespace tvx::entities
