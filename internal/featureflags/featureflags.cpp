/*
 * Checks a comma-separated list of feature names piece by piece against a table of known ones. The
 * table is empty, so a non-empty list fails at its first piece. Nothing is stored: the caller
 * learns only whether the list passes.
 */
#include "internal/featureflags/featureflags.hpp"

#include <array>
#include <cstdlib>
#include <string>

namespace tvx::featureflags {
namespace {

// The alpha features of this version: none yet.
constexpr std::array<std::string_view, 0> kKnownFeatures{};

bool IsKnown(std::string_view name) {
  for (std::string_view known : kKnownFeatures) {
    if (known == name) return true;
  }
  return false;
}

}  // namespace

base::Status ReadFeatureFlags(std::string_view value) {
  if (value.empty()) return base::Ok();
  size_t start = 0;
  for (;;) {
    size_t comma = value.find(',', start);
    std::string_view piece =
        value.substr(start, comma == std::string_view::npos ? value.npos : comma - start);
    if (!IsKnown(piece)) {
      return base::Fail(base::Errorf("unknown feature flag found inside %s: %s", kEnvVar, piece));
    }
    if (comma == std::string_view::npos) return base::Ok();
    // After a trailing comma, start equals value.size(); substr accepts that and gives an empty
    // piece, which is then looked up like the others.
    start = comma + 1;
  }
}

base::Status ReadFeatureFlags() {
  const char* value = std::getenv(std::string(kEnvVar).c_str());
  // An unset variable gives a null pointer, which counts as an empty list and passes.
  return ReadFeatureFlags(value ? std::string_view(value) : std::string_view());
}

}  // namespace tvx::featureflags
