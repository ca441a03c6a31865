// Functions that templates call: a signature the engine checks and converts
// arguments against, and an implementation that sees converted values.
// A FuncMap is one program's allow-list; names outside it fail to parse.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.hpp"
#include "base/tmpl/value.hpp"

namespace base::tmpl {

enum class ParamKind {
  kAny,     // any value; no value arrives as null
  kValue,   // any value as it is, no value included (the builtins)
  kInt,     // a whole-valued number literal or an integer value
  kFloat,   // a number literal or a float value
  kString,  // a string literal or a string value
  kBool,    // true, false or a boolean value
  kList,    // a list value (null for no value)
  kMap,     // a map value (null for no value)
  kRecord,  // a record whose type name is `record_type`
};

struct Param {
  ParamKind kind = ParamKind::kAny;
  std::string record_type;
  // The parameter's type as messages name it.
  std::string TypeName() const;
};

using FuncImpl = std::function<base::Result<Value>(std::span<const Value> args)>;

struct Func {
  std::vector<Param> params;
  std::optional<Param> variadic;  // the type of a variable tail of arguments
  FuncImpl impl;
};

class FuncMap {
 public:
  void Add(std::string name, Func f);
  void Add(std::string name, std::vector<Param> params, std::optional<Param> variadic, FuncImpl impl);
  std::shared_ptr<const Func> Find(std::string_view name) const;
  bool Contains(std::string_view name) const { return funcs_.find(name) != funcs_.end(); }
  size_t size() const { return funcs_.size(); }
  std::vector<std::string> Names() const;
  // A map with only the named functions; names it does not hold are skipped.
  FuncMap Only(std::span<const std::string_view> names) const;

 private:
  std::map<std::string, std::shared_ptr<const Func>, std::less<>> funcs_;
};

// Shorthands for signatures.
inline Param AnyParam() { return {ParamKind::kAny, {}}; }
inline Param IntParam() { return {ParamKind::kInt, {}}; }
inline Param FloatParam() { return {ParamKind::kFloat, {}}; }
inline Param StringParam() { return {ParamKind::kString, {}}; }
inline Param BoolParam() { return {ParamKind::kBool, {}}; }
inline Param ListParam() { return {ParamKind::kList, {}}; }
inline Param MapParam() { return {ParamKind::kMap, {}}; }

// The engine's own functions (and, or, not, len, index, slice, print, printf,
// println, html, js, urlquery, eq, ne, lt, le, gt, ge, call).
const FuncMap& Builtins();

// Texts that the builtins produce, shared with function libraries.
std::string HtmlEscape(std::string_view s);
std::string JsEscape(std::string_view s);
std::string QueryEscape(std::string_view s);

}  // namespace base::tmpl
