/*
 * Exposes the ext regular expression functions to templates and converts their results to template
 * values. Most operations exist in a plain and a must form that share one implementation; a
 * RegexForm argument tells it which was called. Failures travel back as error results, and the
 * replacing functions also receive a byte limit.
 */
#include "templatefuncs/ext/regex.hpp"

#include "base/tmpl/limits.hpp"
#include "templatefuncs/convert.hpp"
#include "templatefuncs/internal.hpp"

namespace templatefuncs {
namespace {

using base::Result;
using ext::RegexForm;
using Args = std::span<const Value>;

// The largest text one call may build.
size_t MaxBytes() { return base::tmpl::CurrentLimits().max_bytes; }

// An error passes through; otherwise the number of pieces is checked before they are turned into a
// list value.
Result<Value> ListOrFail(Result<std::vector<std::string>> pieces) {
  if (!pieces) return std::unexpected(std::move(pieces.error()));
  CheckListSize(pieces->size());
  return Value::StringList(std::move(*pieces));
}

// Registers the plain and the must form of a function that fails either way,
// with the failure text of its form.
template <class Impl>
void AddForms(base::tmpl::FuncMap& m, const std::string& name, std::vector<base::tmpl::Param> params,
              Impl impl) {
  // Builds "mustRegexFind" from "regexFind": 'r' - 'a' + 'A' is 'R'. The arithmetic requires a
  // name that starts with a lower-case ASCII letter.
  const std::string must = "must" + std::string(1, static_cast<char>(name[0] - 'a' + 'A')) + name.substr(1);
  // The parameters are copied here because the next registration moves them away; the two lines
  // cannot be swapped as they stand.
  m.Add(name, params, std::nullopt, [impl](Args a) { return impl(a, RegexForm::kPlain); });
  m.Add(must, std::move(params), std::nullopt, [impl](Args a) { return impl(a, RegexForm::kMust); });
}

}  // namespace

void AddRegexFuncs(base::tmpl::FuncMap& m) {
  const auto S = base::tmpl::StringParam();
  const auto I = base::tmpl::IntParam();

  // regexMatch alone gives false for an invalid pattern.
  m.Add("regexMatch", {S, S}, std::nullopt,
        [](Args a) -> Result<Value> { return Value::Bool(ext::RegexMatch(a[0].str(), a[1].str())); });
  // Registered by hand because the two match functions differ in more than error text: this one
  // returns the pattern's error instead of false.
  m.Add("mustRegexMatch", {S, S}, std::nullopt, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(bool matched, ext::MustRegexMatch(a[0].str(), a[1].str()));
    return Value::Bool(matched);
  });
  AddForms(m, "regexFind", {S, S}, [](Args a, RegexForm f) -> Result<Value> {
    return TextOrFail(ext::RegexFind(a[0].str(), a[1].str(), f));
  });
  AddForms(m, "regexFindAll", {S, S, I}, [](Args a, RegexForm f) -> Result<Value> {
    // The count goes through unchanged; its meaning is left to RegexFindAll.
    return ListOrFail(ext::RegexFindAll(a[0].str(), a[1].str(), a[2].integer(), f));
  });
  AddForms(m, "regexReplaceAll", {S, S, S}, [](Args a, RegexForm f) -> Result<Value> {
    // The limit is read inside the callback, so it is the one current when the template runs, not
    // when the function was registered.
    return TextOrFail(ext::RegexReplaceAll(a[0].str(), a[1].str(), a[2].str(), f, MaxBytes()));
  });
  AddForms(m, "regexReplaceAllLiteral", {S, S, S}, [](Args a, RegexForm f) -> Result<Value> {
    return TextOrFail(ext::RegexReplaceAllLiteral(a[0].str(), a[1].str(), a[2].str(), f, MaxBytes()));
  });
  AddForms(m, "regexSplit", {S, S, I}, [](Args a, RegexForm f) -> Result<Value> {
    return ListOrFail(ext::RegexSplit(a[0].str(), a[1].str(), a[2].integer(), f));
  });
  // Quoting returns a plain string with no error case, so there is no must form.
  m.Add("regexQuoteMeta", {S}, std::nullopt,
        [](Args a) -> Result<Value> { return Value::String(ext::RegexQuoteMeta(a[0].str())); });
}

}  // namespace templatefuncs
