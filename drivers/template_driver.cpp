/*
 * Renders the templates found under "templates" in the driver's values and secrets, reads the
 * results as YAML and gathers them into the outputs. The steps run in a fixed order: init, values,
 * secrets, cookie, manifests. They share one context, which grows as init, values and secrets
 * finish, so a later template can use what an earlier one made. Each step walks its entry
 * recursively and renders the strings in it, and a null result counts as nothing given.
 */
#include "base/tmpl/template.hpp"
#include "base/yaml/convert.hpp"
#include "drivers/drivers.hpp"
#include "internal/logging/log.hpp"
#include "templatefuncs/templatefuncs.hpp"

namespace drivers {
namespace {

using base::Errorf;
using base::Fail;
using base::tmpl::Value;

// Built on the first call and then shared by every template parsed here.
const base::tmpl::FuncMap& Funcs() {
  static const base::tmpl::FuncMap funcs = templatefuncs::TxtFuncMap();
  return funcs;
}

// The name %T shows for a value read from a rendered text.
std::string GoTypeName(const Json& v) {
  switch (v.type()) {
    case Json::value_t::boolean:
      return "bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "float64";
    case Json::value_t::string:
      return "string";
    case Json::value_t::array:
      return "[]interface {}";
    case Json::value_t::object:
      return "map[string]interface {}";
    // Null lands here.
    default:
      return "<nil>";
  }
}

// The path doubles as the template's name, so parse and execution errors say which entry failed,
// as in "template: .outputs.values:1: unclosed action".
base::Result<Json> processTemplate(const std::string& text, const Value& context, const std::string& path) {
  base::Result<base::tmpl::Template> t = base::tmpl::Template::Parse(path, text, Funcs());
  if (!t) return Fail(Errorf("error parsing %w", t.error()));
  base::Result<std::string> rendered = t->Execute(context);
  if (!rendered) return Fail(Errorf("error executing %w", rendered.error()));
  // Under the YAML 1.1 rules a rendered yes becomes true, and blank text becomes null.
  base::Result<Json> value =
      base::yaml::FirstDocumentToJson(*rendered, {.rules = base::yaml::Rules::kYaml11});
  if (value) return std::move(*value);
  // Text that rendering left unchanged is kept as a plain string when it is not YAML: "a: b: c"
  // stays itself, but "{{ .id }}: b: c" changes and so ends in the error below.
  if (*rendered == text) return Json(text);
  // The rendered text may hold secrets, so the record names only the template and the reader's error.
  veldra::logging::Default().Error(
      "Generated template was not valid YAML",
      {veldra::logging::String("template", path), veldra::logging::String("err", value.error().Message())});
  return Fail(Errorf("generated template %s was not valid YAML: %w", path, value.error()));
}

// Strings are the leaves that get rendered; object keys are copied as they are. The path grows
// with the recursion, giving for example .init["a-b"][0].
base::Result<Json> processInput(const Json& tree, const Value& context, const std::string& path) {
  if (tree.is_string()) return processTemplate(tree.get_ref<const std::string&>(), context, path);
  if (tree.is_array()) {
    Json out = Json::array();
    for (size_t i = 0; i < tree.size(); ++i) {
      ASSIGN_OR_RETURN(Json item, processInput(tree[i], context, base::Sprintf("%s[%d]", path, i)));
      out.push_back(std::move(item));
    }
    return out;
  }
  if (tree.is_object()) {
    Json out = Json::object();
    for (const auto& [key, value] : tree.items()) {
      ASSIGN_OR_RETURN(out[key], processInput(value, context, path + asJsonPathSegment(key)));
    }
    return out;
  }
  // Numbers, booleans and null pass through, so a missing entry, which arrives as null, comes back
  // as null.
  return tree;
}

// The copies that templates see as .driver.values and .driver.secrets.
Value cloneWithoutTemplateField(const Json& m) {
  std::map<std::string, Value, std::less<>> entries;
  if (m.is_object()) {
    for (const auto& [key, value] : m.items()) {
      // Just the exact key "template" is dropped; "templates" stays visible, so a template can
      // read .driver.values.templates.
      if (key != "template") entries.emplace(key, ToTemplateValue(value));
    }
  }
  return Value::Map(std::move(entries));
}

// The result refers into m or to a static null, so m must outlive it.
const Json& Templates(const Json& m) {
  static const Json kNone;
  if (!m.is_object()) return kNone;
  auto it = m.find("templates");
  return it != m.end() && it->is_object() ? *it : kNone;
}

const Json& Entry(const Json& templates, std::string_view key) {
  static const Json kNone;
  if (!templates.is_object()) return kNone;
  auto it = templates.find(key);
  return it == templates.end() ? kNone : *it;
}

// The keys serve for iteration order and error paths and are not stored in the manifests.
// nlohmann::json sorts object keys, so the manifests come out in key order.
base::Result<std::vector<Manifest>> convertManifests(const Json& rendered) {
  if (!rendered.is_object()) {
    return Fail(Errorf("manifest templates must render to an object, got %s", toJSONObjectName(rendered)));
  }
  std::vector<Manifest> out;
  for (const auto& [key, entry] : rendered.items()) {
    std::string where = asJsonPathSegment(key);
    if (!entry.is_object()) {
      return Fail(
          Errorf("manifest object must have \"location\" and \"data\" properties, got %s instead of an "
                 "object, error in .manifests%s",
                 toJSONObjectName(entry), where));
    }
    // The checks run in sequence, so an entry with a bad location and no data is reported for its
    // location.
    auto location = entry.find("location");
    if (location == entry.end()) {
      return Fail(
          Errorf("manifest object must have \"location\" and \"data\" properties, \"location\" property "
                 "missing, error in "
                 ".manifests%s",
                 where));
    }
    if (!location->is_string()) {
      return Fail(
          Errorf("\"location\" property on Manifest object must be a string, got %s, error in .manifests%s",
                 toJSONObjectName(*location), where));
    }
    auto data = entry.find("data");
    if (data == entry.end()) {
      return Fail(
          Errorf("manifest object must have \"location\" and \"data\" properties, \"data\" property missing, "
                 "error in "
                 ".manifests%s",
                 where));
    }
    if (!data->is_object()) {
      return Fail(
          Errorf("\"data\" property on Manifest object must be an object, got %s, error in .manifests%s",
                 toJSONObjectName(*data), where));
    }
    out.push_back(Manifest{location->get<std::string>(), *data});
  }
  return out;
}

}  // namespace

base::Result<Outputs> GenerateDriverOutput(const Inputs& in) {
  const Json& values_templates = Templates(in.Driver.Values);
  const Json& secrets_templates = Templates(in.Driver.Secrets);

  // This map is also placed in the context as .outputs. Entries added to it later show up there,
  // because the two values share their storage.
  Value outputs_map = Value::Map();
  Value context = Value::Map({
      {"resource", ToTemplateValue(in.Resource)},
      {"driver", Value::Map({{"values", cloneWithoutTemplateField(in.Driver.Values)},
                             {"secrets", cloneWithoutTemplateField(in.Driver.Secrets)}})},
      {"id", Value::String(in.GUResID)},
      {"type", Value::String(in.Type)},
      {"cookie", ToTemplateValue(in.Cookie)},
      {"outputs", outputs_map},
  });
  auto& outputs_entries = outputs_map.map().entries;

  // The context has no "init" yet, so {{ .init }} inside an init template renders as <no value>.
  ASSIGN_OR_RETURN(Json init, processInput(Entry(values_templates, "init"), context, ".init"));
  context.map().entries["init"] = ToTemplateValue(init);

  Outputs out;
  out.GUResID = in.GUResID;
  out.Type = in.Type;

  ASSIGN_OR_RETURN(Json values, processInput(Entry(values_templates, "outputs"), context, ".outputs.values"));
  // On null, the outputs keep their default empty object.
  if (!values.is_null()) {
    if (!values.is_object())
      return Fail(Errorf("output .resource.values should be object, got %s", GoTypeName(values)));
    // The template copy must be taken before the next line moves the values away.
    outputs_entries["values"] = ToTemplateValue(values);
    out.Resource.Values = std::move(values);
  }

  ASSIGN_OR_RETURN(Json secrets,
                   processInput(Entry(values_templates, "secrets"), context, ".outputs.secrets"));
  // The fallback depends on the rendered result, not on whether the entry exists: a "secrets"
  // template of "" renders to null and also leads to the "outputs" entry of the secret templates.
  // Both use the same path in errors.
  if (secrets.is_null()) {
    ASSIGN_OR_RETURN(secrets, processInput(Entry(secrets_templates, "outputs"), context, ".outputs.secrets"));
  }
  if (!secrets.is_null()) {
    if (!secrets.is_object()) {
      return Fail(Errorf("output .resource.secrets should be object, got %s", GoTypeName(secrets)));
    }
    outputs_entries["secrets"] = ToTemplateValue(secrets);
    out.Resource.Secrets = std::move(secrets);
  }

  // A cookie may be of any kind. It is not put back into the context, so manifest templates still
  // see the incoming cookie.
  ASSIGN_OR_RETURN(out.Cookie, processInput(Entry(values_templates, "cookie"), context, ".cookie"));

  ASSIGN_OR_RETURN(Json manifests, processInput(Entry(values_templates, "manifests"), context, ".manifests"));
  // Null has to be caught here, since convertManifests rejects whatever is not an object.
  if (!manifests.is_null()) {
    ASSIGN_OR_RETURN(out.Manifests, convertManifests(manifests));
  }
  return out;
}

}  // namespace drivers
