/*
 * Adds the template functions that test values for emptiness, choose between them, or stop with a
 * given message. Each handler reads its arguments from a span and keeps nothing between calls.
 */
#include "base/tmpl/value.hpp"
#include "templatefuncs/convert.hpp"
#include "templatefuncs/internal.hpp"

namespace templatefuncs {

using base::Result;
using base::tmpl::AnyParam;
using base::tmpl::BoolParam;
using base::tmpl::FuncMap;
using base::tmpl::IsEmpty;
using base::tmpl::StringParam;

void AddDefaultFuncs(FuncMap& m) {
  using Args = std::span<const Value>;
  auto A = AnyParam();
  // The fallback comes first and the tested value second; a call with the fallback alone returns
  // it.
  m.Add("default", {A}, A, [](Args a) -> Result<Value> {
    if (a.size() < 2 || IsEmpty(a[1])) return a[0];
    return a[1];
  });
  m.Add("empty", {A}, std::nullopt, [](Args a) -> Result<Value> { return Value::Bool(IsEmpty(a[0])); });
  m.Add("coalesce", {}, A, [](Args a) -> Result<Value> {
    for (const auto& v : a) {
      if (!IsEmpty(v)) return v;
    }
    return Value::Null();
  });
  m.Add("all", {}, A, [](Args a) -> Result<Value> {
    for (const auto& v : a) {
      if (IsEmpty(v)) return Value::Bool(false);
    }
    // With no arguments the loop finds no empty value, so the result is true; `any` gives false in
    // that case.
    return Value::Bool(true);
  });
  m.Add("any", {}, A, [](Args a) -> Result<Value> {
    for (const auto& v : a) {
      if (!IsEmpty(v)) return Value::Bool(true);
    }
    return Value::Bool(false);
  });
  m.Add("ternary", {A, A, BoolParam()}, std::nullopt,
        [](Args a) -> Result<Value> { return a[2].boolean() ? a[0] : a[1]; });
  m.Add("fail", {StringParam()}, std::nullopt,
        [](Args a) -> Result<Value> { return base::Fail(Fail(a[0].str())); });
}

}  // namespace templatefuncs
