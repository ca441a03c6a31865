/*
 * Holds a named set of template functions behind shared pointers to const, and spells parameter
 * types for messages. Adding wraps a function once; lookups and reduced maps then share that
 * object instead of copying it.
 */
#include "base/tmpl/funcs.hpp"

namespace base::tmpl {

std::string Param::TypeName() const {
  switch (kind) {
    case ParamKind::kAny:
      return "interface {}";
    case ParamKind::kValue:
      return "reflect.Value";
    case ParamKind::kInt:
      return "int";
    case ParamKind::kFloat:
      return "float64";
    case ParamKind::kString:
      return "string";
    case ParamKind::kBool:
      return "bool";
    case ParamKind::kList:
      return "[]interface {}";
    case ParamKind::kMap:
      return "map[string]interface {}";
    case ParamKind::kRecord:
      return record_type;
  }
  return "interface {}";
}

// Assignment through operator[] replaces an earlier function of the same name. Pointers already
// handed out by Find keep the old one alive.
void FuncMap::Add(std::string name, Func f) {
  funcs_[std::move(name)] = std::make_shared<const Func>(std::move(f));
}

void FuncMap::Add(std::string name, std::vector<Param> params, std::optional<Param> variadic, FuncImpl impl) {
  Add(std::move(name), Func{std::move(params), std::move(variadic), std::move(impl)});
}

std::shared_ptr<const Func> FuncMap::Find(std::string_view name) const {
  auto it = funcs_.find(name);
  return it == funcs_.end() ? nullptr : it->second;
}

// The names come out in sorted order because funcs_ is a std::map.
std::vector<std::string> FuncMap::Names() const {
  std::vector<std::string> out;
  out.reserve(funcs_.size());
  for (const auto& [k, v] : funcs_) out.push_back(k);
  return out;
}

// The result shares the functions but has its own table, so a later Add to either map leaves the
// other unchanged. A name listed twice is entered once.
FuncMap FuncMap::Only(std::span<const std::string_view> names) const {
  FuncMap out;
  for (auto n : names) {
    auto it = funcs_.find(n);
    if (it != funcs_.end()) out.funcs_.emplace(it->first, it->second);
  }
  return out;
}

}  // namespace base::tmpl
