/*
 * Turns type words and short, relative or symbolic IDs into kinds and full ID paths the service
 * can answer. Expansion works from the configured context and may leave placeholders such as "+0"
 * or ":unknown" in the path; resolveFullIDs then replaces those by asking the service. Offsets go
 * through getDeploysByOffsets, which groups its requests by environment and picks entries with
 * selectFromList. Callers therefore expand first and resolve second.
 */
#include "internal/cmd/kinds.hpp"

#include <algorithm>
#include <charconv>
#include <map>

#include "base/format/format.hpp"
#include "internal/clierr/clierr.hpp"
#include "internal/config/config.hpp"
#include "internal/entities/application.hpp"
#include "internal/tarvex/convert.hpp"
#include "internal/tarvex/ids.hpp"

namespace tvx::cmd {
namespace {

// A full ID starts with a slash, so its first piece is empty and joining restores that slash: {"",
// "orgs", "o1"} gives "/orgs/o1". A count beyond the end is cut to the number of pieces.
std::string JoinPieces(const std::vector<std::string>& pieces, size_t count) {
  std::string out;
  for (size_t i = 0; i < count && i < pieces.size(); ++i) out += (i ? "/" : "") + pieces[i];
  return out;
}

// Needs at least one digit, so "+" and "+a" are not offsets; selectFromList reports those
// separately.
bool IsOffset(std::string_view s) {
  return s.size() >= 2 && s[0] == '+' &&
         std::all_of(s.begin() + 1, s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The result has at least one piece: empty input gives one empty string, and "/a/" gives "", "a",
// "".
std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> out;
  while (true) {
    size_t at = s.find(sep);
    out.emplace_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

// The order of aliases matters only for the first, which becomes the command word. An alias should
// belong to one kind, because the lookup in NormalizeKind keeps the first kind that claims it.
// Aliases must be written in lower case, or the lowered input would never match them.
const std::vector<KindAliases>& KindTable() {
  static const std::vector<KindAliases> table = {
      {"Organization", {"organization", "org", "orgs", "organizations"}},
      {"Application", {"application", "app", "apps", "applications"}},
      {"Environment", {"environment", "env", "envs", "environments"}},
      {"Deployment", {"deployment", "deploy", "deploys", "deployments"}},
      {"DeploymentError",
       {"deployment-error", "deploy-error", "deploy-errors", "deployment-errors", "deploy-err", "deploy-errs",
        "dep-err", "dep-errs"}},
      {"Delta", {"deployment-delta", "delta", "deltas", "deployment-deltas"}},
      {"Set", {"deployment-set", "set", "sets", "deployment-sets"}},
      {"ResourceType", {"resource-type", "res-type", "res-types", "resource-types"}},
      {"Account",
       {"resource-account", "resource-accounts", "account", "accounts", "res-account", "res-accounts"}},
      {"Definition",
       {"resource-definition", "def", "defs", "definition", "definitions", "res-def", "res-defs",
        "resource-def", "resource-defs", "resource-definitions"}},
      {"ResourceDriver", {"driver", "drivers"}},
      {"EnvironmentType", {"environment-type", "env-type", "env-types", "environment-types"}},
      {"ActiveResource", {"active-resource", "res", "resource", "resources", "active-resources"}},
      {"Value", {"value", "val", "values", "vals"}},
      {"ArtefactVersion", {"artefact-version", "artefact-versions", "av"}},
  };
  return table;
}

std::vector<std::string> KindCommandWords() {
  std::vector<std::string> words;
  for (const KindAliases& k : KindTable()) words.emplace_back(k.aliases.front());
  std::sort(words.begin(), words.end());
  return words;
}

const base::Error& ErrUnknownObjectType() {
  static const base::Error e = base::NewError("unknown object type");
  return e;
}

base::Result<std::string> NormalizeKind(std::string_view text) {
  // Built once from the table on first use. Kind names get no entry of their own, so "Environment"
  // is accepted only because its lower case is an alias, while "DeploymentError" is refused.
  static const std::map<std::string, std::string_view, std::less<>> by_alias = [] {
    std::map<std::string, std::string_view, std::less<>> m;
    for (const KindAliases& k : KindTable()) {
      for (std::string_view a : k.aliases) m.emplace(std::string(a), k.kind);
    }
    return m;
  }();
  auto it = by_alias.find(Lower(text));
  if (it == by_alias.end()) return base::Fail(base::Errorf("\"%s\": %w", text, ErrUnknownObjectType()));
  return std::string(it->second);
}

// Builds the path from configuration alone and asks the service nothing. For a set or a deployment
// the result holds a placeholder, ":unknown" or "+0", which resolveFullIDs has to replace before
// the path names a real object.
base::Result<std::string> GetCurrent(Tvxctl& tvx, std::string_view kind) {
  const std::string& context = tvx.Config.Context;
  if (kind == "Set") return tvx::tarvex::ExpandWithContext(":unknown", "Set", context);
  if (kind == "Delta") {
    const std::string& delta = tvx.Config.CurrentDelta;
    if (delta.empty())
      return base::Fail(clierr::NewInputValidationError("Cannot resolve: No current delta."));
    // The delta ID comes from configuration, so it is checked before it becomes part of a path.
    if (!tvx::tarvex::IsValidAsID(delta)) {
      return base::Fail(
          clierr::NewInputValidationError("Cannot resolve: Current Delta ID \"%s\"  is invalid.", delta));
    }
    return tvx::tarvex::ExpandWithContext(delta, "Delta", context);
  }
  if (kind == "Deployment") return tvx::tarvex::ExpandWithContext("+0", "Deployment", context);
  // These kinds are levels of the context itself, so the context is cut back to that level: from
  // an environment path, "Organization" gives "/orgs/o1". A context that is too short is an error.
  if (kind == "Application" || kind == "Environment" || kind == "Organization") {
    return tvx::tarvex::StripContextTo(kind, context);
  }
  // The current object here is the collection of errors of the active deployment, not one error.
  if (kind == "DeploymentError") {
    ASSIGN_OR_RETURN(std::string deploy, tvx::tarvex::ExpandWithContext("+0", "Deployment", context));
    return deploy + "/errors/:list";
  }
  return base::Fail(clierr::NewInputValidationError("Cannot determine current %s from context.", kind));
}

base::Result<std::string> ExpandToFullID(Tvxctl& tvx, std::string_view id, std::string_view kind) {
  if (id == ".") return GetCurrent(tvx, kind);
  return tvx::tarvex::ExpandWithContext(id, kind, tvx.Config.Context);
}

// Expands to a path with one last segment and then cuts that segment off. With context application
// a1, "shop/envs" becomes "/orgs/o1/apps/shop/envs/:list" and then "/orgs/o1/apps/shop/envs"; an
// empty ID gives "/orgs/o1/apps/a1/envs". For "." the last segment is that of the current object
// instead.
base::Result<std::string> ExpandToCategory(Tvxctl& tvx, std::string_view id, std::string_view kind) {
  std::string full;
  if (id == ".") {
    ASSIGN_OR_RETURN(full, GetCurrent(tvx, kind));
  } else {
    // "/orgs/o/apps/a/envs/" names the collection as "/orgs/o/apps/a/envs" does.
    std::string_view collection = id;
    if (collection.ends_with('/')) collection.remove_suffix(1);
    ASSIGN_OR_RETURN(
        full, tvx::tarvex::ExpandWithContext(std::string(collection) + "/:list", kind, tvx.Config.Context));
  }
  size_t slash = full.rfind('/');
  return slash == std::string::npos ? full : full.substr(0, slash);
}

// Ignores one trailing slash, so "/orgs/o/" and "/orgs/o" both give "o". Text without a slash is
// returned whole.
std::string LastSegmentOfID(std::string_view id) {
  if (id.ends_with('/')) id.remove_suffix(1);
  std::vector<std::string> pieces = Split(id, '/');
  if (pieces.size() < 2) return std::string(id);
  return pieces.back();
}

// An offset is an index into the list as given, so the list must run from the active deployment
// backwards for "+N" to count back from it. Any segment starting with "+" is treated as an offset
// or refused, never compared as an ID.
base::Result<entities::EntityPtr> selectFromList(const std::vector<entities::EntityPtr>& list,
                                                 std::string_view id) {
  std::string segment = LastSegmentOfID(id);
  if (IsOffset(segment)) {
    uint64_t n = 0;
    auto [end, ec] = std::from_chars(segment.data() + 1, segment.data() + segment.size(), n);
    // Digits too large for 64 bits fail in from_chars; values that fit only the unsigned range are
    // refused by the last test, with the same message.
    if (ec != std::errc() || end != segment.data() + segment.size() || n > INT64_MAX) {
      return base::Fail(clierr::NewInputValidationError(
          "Unable to determine offset from \"%s\". Expect \"+\" followed by a positive decimal integer.",
          segment));
    }
    // Offsets start at 0, so with three items "+2" is the last one and "+3" is refused.
    if (n < list.size()) return list[n];
    return base::Fail(clierr::NewInputValidationError("Offset of %s is greater than the number of items (%d)",
                                                      segment, list.size()));
  }
  if (segment.starts_with('+')) {
    return base::Fail(clierr::NewInputValidationError(
        "Expected offset in the from of \"+n\" where n is an integer. Got \"%s\".", segment));
  }
  for (const entities::EntityPtr& e : list) {
    // Compares the full ID, not just the segment, so an object with the same last segment under
    // another parent does not match.
    if (e->GetFullID() == id) return e;
  }
  return base::Fail(clierr::NewInputValidationError("Unable to find object with full ID: %s", id));
}

namespace {

base::Result<std::shared_ptr<const entities::Deployment>> AsDeployment(const entities::EntityPtr& e) {
  ASSIGN_OR_RETURN(const entities::Deployment* d, tvx::tarvex::ToSpecificEntity<entities::Deployment>(*e));
  // Points at the deployment but shares ownership with the original entity, so the object lives as
  // long as either pointer does.
  return std::shared_ptr<const entities::Deployment>(e, d);
}

// A failed request while resolving a deployment ends as it does for any
// other object: a missing token as such, other failures as API failures.
template <class T>
base::Result<T> Requested(base::Result<T> r) {
  if (!r) return base::Fail(clierr::NewTarvexApiError(base::Errorf("get or list object: %w", r.error())));
  return r;
}

base::Result<std::shared_ptr<const entities::Deployment>> GetDeployment(Tvxctl& tvx, const std::string& env,
                                                                        std::string_view deploy_id) {
  ASSIGN_OR_RETURN(entities::EntityPtr e, Requested(tvx.TvxCrudApi->GetObject(
                                              env + "/deploys/" + std::string(deploy_id), "Deployment")));
  return AsDeployment(e);
}

}  // namespace

// Groups the references by environment to save requests. A lone "." or "+0" takes the environment
// and then its last deployment, a lone plain ID takes one get, and anything else takes one list
// that serves all references to that environment. The first failure ends the whole call; an empty
// input gives an empty result.
base::Result<std::vector<std::shared_ptr<const entities::Deployment>>> getDeploysByOffsets(
    Tvxctl& tvx, const std::vector<std::string>& full_ids) {
  struct Ref {
    size_t index;
    std::string ref;
  };
  // The map visits environments in sorted order, so each reference keeps its input index to put
  // its deployment back in the caller's order.
  std::map<std::string, std::vector<Ref>> by_env;
  for (size_t i = 0; i < full_ids.size(); ++i) {
    const std::string& id = full_ids[i];
    size_t at = id.find("/deploys/");
    if (at == std::string::npos) {
      return base::Fail(clierr::NewInputValidationError("Provided ID is not a valid deployment ID: %s", id));
    }
    // 9 is the length of "/deploys/", so the reference starts right after it.
    std::string ref = id.substr(at + 9);
    if (size_t again = ref.find("/deploys/"); again != std::string::npos) ref.resize(again);
    by_env[id.substr(0, at)].push_back({i, std::move(ref)});
  }
  std::vector<std::shared_ptr<const entities::Deployment>> out(full_ids.size());
  for (const auto& [env, refs] : by_env) {
    if (refs.size() == 1 && (refs[0].ref == "." || refs[0].ref == "+0")) {
      ASSIGN_OR_RETURN(entities::EntityPtr e, Requested(tvx.TvxCrudApi->GetObject(env, "Environment")));
      ASSIGN_OR_RETURN(const entities::Environment* environment,
                       tvx::tarvex::ToSpecificEntity<entities::Environment>(*e));
      // An environment that was never deployed to has no last deployment, and that gets its own
      // error rather than an API failure.
      if (!environment->Status || !environment->Status->LastDeploy) {
        return base::Fail(clierr::NewEnvironmentWithoutDeploymentError(env));
      }
      ASSIGN_OR_RETURN(out[refs[0].index], GetDeployment(tvx, env, environment->Status->LastDeploy->GetID()));
    } else if (refs.size() == 1 && !refs[0].ref.starts_with('+')) {
      ASSIGN_OR_RETURN(out[refs[0].index], GetDeployment(tvx, env, refs[0].ref));
    } else {
      ASSIGN_OR_RETURN(std::vector<entities::EntityPtr> list,
                       Requested(tvx.TvxCrudApi->ListObjects(env + "/deploys", "Deployment")));
      // Plain IDs are looked up in the same list, so mixing "d0" and "+1" still costs one request.
      for (const Ref& r : refs) {
        std::string ref = r.ref == "." ? "+0" : r.ref;
        base::Result<entities::EntityPtr> picked = selectFromList(list, env + "/deploys/" + ref);
        if (!picked) return base::Fail(base::NewError(base::Sprintf("selectFromList: %v", picked.error())));
        ASSIGN_OR_RETURN(out[r.index], AsDeployment(*picked));
      }
    }
  }
  return out;
}

base::Result<std::string> resolveFullIDs(Tvxctl& tvx, std::string_view full_id) {
  std::vector<std::string> pieces = Split(full_id, '/');
  // Runs before any request, so a malformed organization ID is reported without contacting the
  // service.
  if (pieces.size() > 2 && pieces[1] == "orgs") TRY(config::ValidateOrganizationId(pieces[2]));
  // Split on "/", "/orgs/o/apps/a/envs/e/deploys/+2/errors" has the offset at index 8 behind the
  // empty first piece. Only the nine pieces up to the offset are looked up; what follows, here
  // "errors", is kept and joined back after the replacement.
  if (pieces.size() > 8 && pieces[1] == "orgs" && pieces[3] == "apps" && pieces[5] == "envs" &&
      pieces[7] == "deploys" && pieces[8].starts_with('+')) {
    ASSIGN_OR_RETURN(auto deploys, getDeploysByOffsets(tvx, {JoinPieces(pieces, 9)}));
    if (deploys.size() != 1) {
      return base::Fail(clierr::NewUnexpectedError(base::Errorf(
          "unexpected number of deploys at offset %s: Got %d expected 1", pieces[8], deploys.size())));
    }
    pieces[8] = deploys[0]->GetID();
  } else if (pieces.size() > 6 && pieces[1] == "orgs" && pieces[3] == "apps" && pieces[5] == "sets") {
    if (pieces[6] == ":unknown") {
      // The path to a set names no environment, so the set is taken from the last deployment of
      // the context's environment.
      base::Result<std::string> env_id = ExpandToFullID(tvx, ".", "Environment");
      if (!env_id) return base::Fail(base::Errorf("resolving set: %w", env_id.error()));
      base::Result<entities::EntityPtr> env = tvx.TvxCrudApi->GetObject(*env_id, "Environment");
      if (!env)
        return base::Fail(clierr::NewTarvexApiError(base::Errorf("get environment: %w", env.error())));
      const auto* environment = dynamic_cast<const entities::Environment*>(env->get());
      if (!environment || !environment->Status || !environment->Status->LastDeploy) {
        return base::Fail(clierr::NewEnvironmentWithoutDeploymentError((*env)->GetID()));
      }
      // Keeps the path up to the application and drops whatever followed ":unknown".
      return JoinPieces(pieces, 5) + "/sets/" + environment->Status->LastDeploy->Entity.SetId.value_or("");
    }
    if (pieces[6] == ":list") {
      return base::Fail(
          clierr::NewInputValidationError("Cannot retrieve all deployment sets. Did you mean to use \".\"?"));
    }
  }
  // A path without such placeholders comes back as it was, after the organization check alone.
  return JoinPieces(pieces, pieces.size());
}

}  // namespace tvx::cmd
