// score available-resource-types, and the list of types that validate checks
// resources against.
#include <set>

#include "apiclient/client/resources.hpp"
#include "base/json/writer.hpp"
#include "internal/clierr/clierr.hpp"
#include "internal/cmd/score/internal.hpp"
#include "internal/config/config.hpp"

namespace tvx::cmd::score {
namespace {

namespace api = apiclient::client;

// The decoded list of a 200 answer; any other answer, or one whose list was
// not decoded (no JSON content type), reports the status and the body.
template <class Response>
base::Result<const typename decltype(Response::JSON200)::value_type*> ListOf(base::Result<Response>& rsp,
                                                                             std::string_view what) {
  if (!rsp) return base::Fail(base::Errorf("failed to list resource %s: %w", what, rsp.error()));
  // The status alone is not enough: a 200 without a decoded list has to stop here, because the
  // return below dereferences JSON200.
  if (rsp->StatusCode() != 200 || !rsp->JSON200) {
    return base::Fail(
        base::Errorf("unexpected response getting resource %s: %d, %s", what, rsp->StatusCode(), rsp->Body));
  }
  // The pointer leads into the caller's response, so that response must outlive it. This is why
  // callers keep each response in a named variable.
  return &*rsp->JSON200;
}

// Keeps a missing schema apart from an empty one: no map becomes JSON null, and an empty map
// becomes {}.
nlohmann::json SchemaOf(const std::optional<std::map<std::string, api::AnyValue>>& m) {
  if (!m) return nullptr;
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [k, v] : *m) out[k] = v.get();
  return out;
}

// Gives the type the single class "default" with the description "-", the same entry that
// getAvailableResourceTypes adds to a listed type lacking that class.
availableResourceType BuiltIn(std::string type, std::string name) {
  return {.Category = "score",
          .InputsSchema = nlohmann::json::object(),
          .Name = std::move(name),
          .OutputsSchema = nlohmann::json::object(),
          .Type = std::move(type),
          .Classes = {{"default", "-"}}};
}

base::Status RunAvailableResourceTypes(scorectl& s, base::command::Command& cmd) {
  Tvxctl& tvx = *s.tvx;
  // Checked before any request, since the organization is passed to all three list calls. The
  // message goes in through "%s" so that a percent sign in it is not read as a format.
  if (base::Status st = config::EnsureContext(tvx.Config, "org"); !st) {
    return base::Fail(clierr::NewInputValidationError("%s", st.error().Message()));
  }
  ASSIGN_OR_RETURN(std::string filter, cmd.Flags().GetString("filter-type"));
  base::Result<std::vector<availableResourceType>> types =
      getAvailableResourceTypes(*tvx.TvxClient, HttpContext(cmd.context()), tvx.Config.Org);
  if (!types) {
    return base::Fail(clierr::NewTarvexApiError(base::Errorf("get available resources: %w", types.error())));
  }
  // An exact, case-sensitive match that also covers the built-in types, so "service" keeps the
  // built-in Service. A type that is not in the list leaves an empty result, not an error.
  if (!filter.empty())
    std::erase_if(*types, [&](const availableResourceType& t) { return t.Type != filter; });

  std::shared_ptr<printer::Printer> out = tvx.Printer(tvx.Config.Output);
  if (tvx.Config.Output == "table") {
    std::vector<availableResourceTypeTableEntry> rows;
    for (const availableResourceType& t : *types) {
      // One row per class: a type with the classes "default" and "large" takes two rows that
      // differ only in class and description. No type is lost, because each has at least
      // "default".
      for (const auto& [id, description] : t.Classes) {
        availableResourceTypeTableEntry& row = rows.emplace_back();
        row.Name = t.Name;
        row.Type = t.Type;
        row.Category = t.Category;
        row.Class = id;
        row.Description = description;
      }
    }
    return out->Write(rows);
  }
  // Other formats get the types whole, with the schemas that the table has no columns for.
  return out->Write(*types);
}

}  // namespace

void WriteJson(base::json::Writer& w, const availableResourceType& t) {
  w.BeginObject();
  w.Field("Category", t.Category);
  w.Field("InputsSchema", t.InputsSchema);
  w.Field("Name", t.Name);
  w.Field("OutputsSchema", t.OutputsSchema);
  w.Field("Type", t.Type);
  w.Field("Classes", t.Classes);
  w.EndObject();
}

// The headings pair with GetTableFieldsValues by position, so a column has to be added, moved or
// removed in both.
base::Result<std::vector<std::string>> availableResourceTypeTableEntry::GetTableFieldsNames() const {
  return std::vector<std::string>{"Name", "Type", "Category", "Class", "Description"};
}

base::Result<std::vector<std::string>> availableResourceTypeTableEntry::GetTableFieldsValues() const {
  return std::vector<std::string>{Name, Type, Category, Class, Description};
}

void WriteJson(base::json::Writer& w, const availableResourceTypeTableEntry& e) {
  w.BeginObject();
  w.Field("Name", e.Name);
  w.Field("Type", e.Type);
  w.Field("Category", e.Category);
  w.Field("Class", e.Class);
  w.Field("Description", e.Description);
  w.EndObject();
}

// Fetches types, classes and definitions one after another and joins them in memory by type. The
// first call that fails ends the function, so a partial list is not returned.
base::Result<std::vector<availableResourceType>> getAvailableResourceTypes(
    api::ClientWithResponsesInterface& client, const api::Context& ctx, std::string_view org_id) {
  base::Result<api::ListResourceTypesResponse> types_rsp = client.ListResourceTypesWithResponse(ctx, org_id);
  ASSIGN_OR_RETURN(const auto* types, ListOf(types_rsp, "types"));
  base::Result<api::ListResourceClassesResponse> classes_rsp =
      client.ListResourceClassesWithResponse(ctx, org_id);
  ASSIGN_OR_RETURN(const auto* classes, ListOf(classes_rsp, "classes"));
  api::ListResourceDefinitionsParams no_filter{};
  base::Result<api::ListResourceDefinitionsResponse> defs_rsp =
      client.ListResourceDefinitionsWithResponse(ctx, org_id, &no_filter);
  ASSIGN_OR_RETURN(const auto* defs, ListOf(defs_rsp, "definitions"));

  // The types that have at least one definition with criteria. Several definitions of one type
  // collapse into one entry, and a definition whose criteria are missing or empty does not count.
  std::set<std::string, std::less<>> provided;
  for (const api::ResourceDefinitionResponse& d : *defs) {
    if (d.Criteria && !d.Criteria->empty()) provided.insert(d.Type);
  }
  // The built-in types skip the checks below and come first, so they are listed even when the
  // organization defines nothing.
  std::vector<availableResourceType> out{BuiltIn("environment", "Environment"),
                                         BuiltIn("service", "Service")};
  for (const api::ResourceTypeResponse& t : *types) {
    if (t.Use != "direct" || !provided.contains(t.Type)) continue;
    availableResourceType a{.Category = t.Category,
                            .InputsSchema = SchemaOf(t.InputsSchema),
                            .Name = t.Name,
                            .OutputsSchema = SchemaOf(t.OutputsSchema),
                            .Type = t.Type,
                            .Classes = {}};
    for (const api::ResourceClassResponse& c : *classes) {
      // Should a class ID occur twice for one type, the later description wins.
      if (c.ResourceType == t.Type) a.Classes.insert_or_assign(c.Id, c.Description);
    }
    // Adds "default" only when the service did not list it; a listed one keeps its description. A
    // type with just "large" ends up with "default" described as "-" and "large" with its own
    // text.
    a.Classes.try_emplace("default", "-");
    out.push_back(std::move(a));
  }
  return out;
}

std::unique_ptr<base::command::Command> NewAvailableResourceTypesCmd(std::shared_ptr<scorectl> s) {
  auto cmd = std::make_unique<base::command::Command>(
      base::command::CommandSpec{.use = "available-resource-types",
                                 .aliases = {"resource-types"},
                                 .short_help = "List available resource types",
                                 .args = base::command::MaximumNArgs(1),
                                 .run = [s](base::command::Command& c, const std::vector<std::string>&) {
                                   return RunAvailableResourceTypes(*s, c);
                                 }});
  // The default is the empty string, which RunAvailableResourceTypes takes to mean no filter.
  cmd->Flags().String("filter-type", "", "", "Filter by resource type");
  return cmd;
}

}  // namespace tvx::cmd::score
