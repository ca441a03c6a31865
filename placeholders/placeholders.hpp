// The placeholder language of resource definitions: "${" path "}", resolved
// against a flat substitution map whose keys are slash-joined paths.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.hpp"

namespace placeholders {

using Json = nlohmann::json;
using SubstitutionMap = std::map<std::string, Json, std::less<>>;
// Field path ("a/b/[0]/c") to the substitution keys its string used.
using KeysUsed = std::map<std::string, std::map<std::string, bool>>;

// A failed substitution in a tree: "placeholder `P` for field `F`" and the cause.
struct PlaceholderReplaceError {
  std::optional<base::Error> Err;
  std::string Placeholder;  // the whole string in which substitution failed
  std::string Field;

  static constexpr std::string_view kTypeName = "*placeholders.PlaceholderReplaceError";
  const std::optional<base::Error>& Unwrap() const { return Err; }
  std::string Message() const;
};
base::Error NewPlaceholderParsingError(std::optional<base::Error> err, std::string placeholder,
                                       std::string field);

// The segments of a placeholder's inside (without "${" and "}").
base::Result<std::vector<std::string>> ParsePlaceholder(std::string_view text);

// Whether `v` is a text that is exactly one placeholder.
bool IsPlaceholder(const Json& v);
// Whether `v` is a text that holds a placeholder.
bool ContainsPlaceholder(const Json& v);
// Every placeholder of `text` ("${...}" included), left to right, without overlaps.
std::vector<std::string_view> FindPlaceholders(std::string_view text);

// Completes a resources descriptor (type[.class][#id]) in the second segment
// of `segments`, asking `context` for "id" or "class" when the descriptor
// leaves one out; `whole` names the placeholder in the failure texts.
base::Status CompleteResourceDescriptor(
    std::vector<std::string>& segments, std::string_view whole,
    const std::function<std::optional<std::string>(std::string_view what)>& context);

struct Substituted {
  Json value;
  std::set<std::string> keys;
};

// Substitutes every placeholder of `text`. A text that is exactly one
// placeholder takes the value's own kind for texts, lists and maps.
base::Result<Substituted> SubstituteInString(std::string_view text, const SubstitutionMap& subs,
                                             bool keepUnresolved);

// Substitutes in place in every string of `tree`; the first failure is a
// PlaceholderReplaceError and leaves the changes made before it.
base::Result<KeysUsed> SubstituteInMap(Json& tree, const SubstitutionMap& subs, bool keepUnresolved);

}  // namespace placeholders
