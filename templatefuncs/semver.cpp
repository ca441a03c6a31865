/*
 * Registers semver and semverCompare in the caller's map; both hand their string arguments to the
 * ext helpers, and ASSIGN_OR_RETURN passes a failure straight back as the function's error, so no
 * value is built from it.
 */
#include "templatefuncs/ext/semver.hpp"

#include "templatefuncs/convert.hpp"
#include "templatefuncs/internal.hpp"
#include "templatefuncs/records.hpp"

namespace templatefuncs {

void AddSemverFuncs(base::tmpl::FuncMap& m) {
  using Args = std::span<const Value>;
  using base::Result;
  const auto S = base::tmpl::StringParam();
  m.Add("semver", {S}, std::nullopt, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(ext::Version v, ext::ParseVersion(a[0].str()));
    return VersionOf(std::move(v));
  });
  m.Add("semverCompare", {S, S}, std::nullopt, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(bool ok, ext::SemverCompare(a[0].str(), a[1].str()));
    return Value::Bool(ok);
  });
}

}  // namespace templatefuncs
