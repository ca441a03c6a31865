/*
 * Decodes the two restricted texts of a Score deploy configuration: each ReadJson hands its
 * allowed values to one shared template, which stores the text only on a match.
 */
#include "internal/entities/score_deploy_config.hpp"

#include <array>

#include "base/format/format.hpp"

namespace tvx::entities {
namespace {

// On a mismatch out keeps its old value, and the error shows the allowed values and the text that
// was read.
template <size_t N>
void ReadRestricted(base::json::Decoder& d, const nlohmann::json& v,
                    const std::array<std::string_view, N>& allowed, std::string& out) {
  std::string text;
  d.Read(v, text);
  // A decoder already in error stops here, so no mismatch is reported on top of the first failure.
  if (!d.ok()) return;
  for (std::string_view a : allowed) {
    if (text == a) {
      out = std::move(text);
      return;
    }
  }
  std::vector<base::Arg> values;
  for (std::string_view a : allowed) values.emplace_back(a);
  d.Fail(base::NewError(
      base::Sprintf("invalid value (expected one of %#v): %#v", base::Arg::List(values), text)));
}

}  // namespace

void ReadJson(base::json::Decoder& d, const nlohmann::json& v, ScoreDeployConfigApiVersion& out) {
  ReadRestricted(d, v, std::array{kScoreDeployConfigApiVersion}, out.value);
}

void ReadJson(base::json::Decoder& d, const nlohmann::json& v, ScoreDeployConfigKind& out) {
  ReadRestricted(d, v, std::array{std::string_view("ScoreDeployConfig")}, out.value);
}

}  // namespace tvx::entities
