/*
 * Works on full IDs as lists of segments matched against a kind's structure, in which fixed
 * collection names alternate with "{...}" placeholders. The structure comes from the kind's
 * prototype in the registry. Partial IDs are aligned with the end of the structure, so completing
 * one means filling the front from the structure and the context.
 */
#include "internal/tarvex/ids.hpp"

#include "base/format/format.hpp"
#include "internal/entities/entity.hpp"
#include "internal/tarvex/registry.hpp"

namespace tvx::tarvex {
namespace {

bool isIDPart(std::string_view segment) {
  return segment.size() >= 2 && segment.front() == '{' && segment.back() == '}';
}

bool IsLowerAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Some kinds can sit at more than one level. Those implement the context-aware interface, so the
// same ID may get a different structure under another context; other kinds look at the ID alone.
std::vector<std::string> StructureOf(const Entity& proto, std::string_view id, std::string_view context) {
  if (const auto* with_context = dynamic_cast<const entities::CanIDStructureWithContext*>(&proto)) {
    return with_context->IDStructureWithContext(id, context);
  }
  return proto.IDStructure(id);
}

base::Error UnknownKind() { return base::NewError("internal error"); }

}  // namespace

bool IsValidAsID(std::string_view id) {
  // The length test comes first, as front() and back() need a non-empty view.
  if (id.size() < 3 || !IsLowerAlnum(id.front()) || !IsLowerAlnum(id.back())) return false;
  for (char c : id) {
    if (!IsLowerAlnum(c) && c != '-') return false;
  }
  return true;
}

std::vector<std::string> splitID(std::string_view path) {
  // One slash goes from each end at most: "//" becomes empty, while "///a" keeps two empty
  // segments before "a".
  if (path.starts_with('/')) path.remove_prefix(1);
  if (path.ends_with('/')) path.remove_suffix(1);
  std::vector<std::string> segments;
  while (true) {
    size_t slash = path.find('/');
    // With no slash left, `slash` is npos and substr takes the whole rest.
    segments.emplace_back(path.substr(0, slash));
    if (slash == std::string_view::npos) return segments;
    path.remove_prefix(slash + 1);
  }
}

bool IsValidIDSuffixForKind(std::string_view id, std::string_view kind, size_t skip) {
  // Answered before the kind is looked up, so an empty ID passes for an unknown kind too.
  if (id.empty()) return true;
  const Entity* proto = KindPrototype(kind);
  if (!proto) return false;
  std::vector<std::string> structure = proto->IDStructure(id);
  // Cuts from the end; a skip larger than the structure leaves it empty.
  structure.resize(structure.size() > skip ? structure.size() - skip : 0);
  std::vector<std::string> segments = splitID(id);
  // Compares backwards from the last segment and stops at the shorter list. With skip 1, "a2/envs"
  // fits an Environment, as "envs" matches and "a2" falls on a placeholder, whereas "e2" fails
  // against "envs". Extra leading segments are not looked at.
  for (size_t i = 1; i <= structure.size() && i <= segments.size(); ++i) {
    const std::string& want = structure[structure.size() - i];
    if (!isIDPart(want) && want != segments[segments.size() - i]) return false;
  }
  return true;
}

base::Result<std::string> StripContextTo(std::string_view kind, std::string_view context) {
  // Counts segments, two per level: a collection name and its ID.
  size_t keep = 0;
  if (kind == "Organization") {
    keep = 2;
  } else if (kind == "Application") {
    keep = 4;
  } else if (kind == "Environment") {
    keep = 6;
  } else {
    return base::Fail(UnknownKind());
  }
  std::vector<std::string> segments = splitID(context);
  static constexpr std::string_view kCollections[] = {"orgs", "apps", "envs"};
  bool ok = segments.size() >= keep;
  // Checks the names at positions 0, 2 and 4 and leaves the IDs between them unchecked. `ok`
  // starts from the length test, so the index stays in range.
  for (size_t i = 0; ok && i < keep; i += 2) ok = segments[i] == kCollections[i / 2];
  if (!ok) {
    return base::Fail(base::NewError(
        base::Sprintf("context \"%s\" is not specific enough when trying to resolve %s", context, kind)));
  }
  std::string out;
  for (size_t i = 0; i < keep; ++i) out += "/" + segments[i];
  return out;
}

base::Result<std::string> ExpandWithContext(std::string_view id, std::string_view kind,
                                            std::string_view context) {
  const Entity* proto = KindPrototype(kind);
  if (!proto) return base::Fail(UnknownKind());
  std::vector<std::string> context_segments = splitID(context);
  std::vector<std::string> structure = StructureOf(*proto, id, context);
  std::vector<std::string> id_segments;
  if (kind == "DeploymentError") {
    // The ID names a deployment whose errors form one collection.
    id_segments = {"deploys", id == "/:list" ? std::string("+0") : std::string(id), "errors", ":list"};
  } else {
    id_segments = splitID(id);
  }
  // Also protects the subtraction below, which is unsigned and would wrap around.
  if (structure.size() < id_segments.size()) {
    return base::Fail(
        base::NewError(base::Sprintf("ID \"%s\" is not a valid ID for object type %s: too long", id, kind)));
  }
  size_t prefix = structure.size() - id_segments.size();
  // The empty first element gives the joined ID its leading slash.
  std::vector<std::string> result = {""};
  for (size_t j = 0; j < prefix; ++j) {
    if (!isIDPart(structure[j])) {
      result.push_back(structure[j]);
      continue;
    }
    // The context is read at the same position as the structure. The element pushed last is then
    // the collection name, so "/orgs/O" lacks position 3 and "apps" is reported as "app".
    if (j >= context_segments.size()) {
      std::string level = result.back();
      if (level.ends_with('s')) level.pop_back();
      return base::Fail(base::NewError(
          base::Sprintf("context \"%s\" is not specific enough when trying to resolve %s: missing %s",
                        context, kind, level)));
    }
    result.push_back(context_segments[j]);
  }
  // The caller's segments must agree with the fixed names at the tail: "a2/e2" fails for an
  // Environment because "a2" falls on "envs".
  for (size_t i = 0; i < id_segments.size(); ++i) {
    const std::string& want = structure[prefix + i];
    if (!isIDPart(want) && want != id_segments[i]) {
      return base::Fail(base::NewError(
          base::Sprintf("ID \"%s\" is not a valid ID for object type %s: incorrect format", id, kind)));
    }
  }
  result.insert(result.end(), id_segments.begin(), id_segments.end());
  std::string out;
  for (size_t i = 0; i < result.size(); ++i) out += (i ? "/" : "") + result[i];
  return out;
}

}  // namespace tvx::tarvex
