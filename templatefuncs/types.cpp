/*
 * Registers template functions that name or test a value's type and kind, or compare two values
 * deeply; the lambdas index their arguments without checking how many came, so the parameter list
 * given to Add has to match what each one reads.
 */
#include "base/tmpl/value.hpp"
#include "templatefuncs/convert.hpp"
#include "templatefuncs/internal.hpp"

namespace templatefuncs {

using base::Result;
using base::tmpl::KindName;
using base::tmpl::TypeName;

void AddTypeFuncs(base::tmpl::FuncMap& m) {
  using Args = std::span<const Value>;
  auto A = base::tmpl::AnyParam();
  auto S = base::tmpl::StringParam();
  m.Add("typeOf", {A}, std::nullopt, [](Args a) -> Result<Value> { return Value::String(TypeName(a[0])); });
  m.Add("typeIs", {S, A}, std::nullopt,
        [](Args a) -> Result<Value> { return Value::Bool(a[0].str() == TypeName(a[1])); });
  m.Add("typeIsLike", {S, A}, std::nullopt, [](Args a) -> Result<Value> {
    std::string t = TypeName(a[1]);
    // The pointer form counts only on the value's side: asking for "T" accepts "T" and "*T", while
    // asking for "*T" does not accept "T".
    return Value::Bool(a[0].str() == t || "*" + a[0].str() == t);
  });
  m.Add("kindOf", {A}, std::nullopt, [](Args a) -> Result<Value> { return Value::String(KindName(a[0])); });
  m.Add("kindIs", {S, A}, std::nullopt,
        [](Args a) -> Result<Value> { return Value::Bool(a[0].str() == KindName(a[1])); });
  m.Add("deepEqual", {A, A}, std::nullopt,
        [](Args a) -> Result<Value> { return Value::Bool(base::tmpl::DeepEqual(a[0], a[1])); });
}

}  // namespace templatefuncs
