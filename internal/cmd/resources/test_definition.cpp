/*
 * Evaluates one resource definition on this machine, or writes the skeleton of the inputs file it
 * needs. A run reads the definition and the optional inputs, fills placeholder gaps from the
 * tvxctl context, swaps secret references for given values, substitutes placeholders in values and
 * secrets, and hands the result to a driver from a short list. With --generate the definition is
 * searched instead, and each placeholder and stored secret found gets an empty entry. Both paths
 * share walkSecretRefs, which differs between them in its callback alone, and both gather problems
 * in a list of lines so that one error can report them together.
 */
#include "internal/cmd/resources/test_definition.hpp"

#include "base/json/writer.hpp"
#include "internal/clierr/clierr.hpp"
#include "internal/files/reader.hpp"
#include "placeholders/placeholders.hpp"

namespace tvx::cmd::resources {
namespace {

using base::Errorf;
using base::Fail;
using nlohmann::json;

// Root of the paths in messages about secret references; the walk appends to it, as in
// driver_inputs.secret_refs.db.password.
constexpr std::string_view kSecretRefsPath = "driver_inputs.secret_refs";

// The first line gets no prefix because the callers' format strings already end in a line break
// and two spaces: "a" and "b" give "a\n  b".
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n  " : "") + lines[i];
  return out;
}

// A map read from the inputs file; anything else is recorded as the reader's mismatch.
json MapField(base::yaml::TypedDecoder& d, const base::yaml::Node& node, std::string_view type_name) {
  // A missing or null value ends up as an empty map without a complaint, so a key left blank in
  // the inputs file is accepted.
  std::optional<json> v = d.Any(node);
  if (v && v->is_object()) return std::move(*v);
  if (v && !v->is_null())
    d.Record(node, type_name, [](const std::string&, const base::yaml::Node&) { return true; });
  return json::object();
}

}  // namespace

// Handles the four known keys and returns false for any other, which leaves the verdict on unknown
// keys to the decoder.
base::Status ReadYaml(base::yaml::TypedDecoder& d, const base::yaml::Node& root, testDefinitionInputs& out) {
  d.Record(root, "resources.testDefinitionInputs", [&](const std::string& key, const base::yaml::Node& v) {
    if (key == "placeholders") {
      out.Placeholders = MapField(d, v, "map[string]interface {}");
    } else if (key == "resource") {
      out.Resource = MapField(d, v, "map[string]interface {}");
    } else if (key == "cookie") {
      // The cookie may be any YAML value, so it is not held to a map as the other three are; one
      // that cannot be read becomes null.
      out.Cookie = d.Any(v).value_or(json());
    } else if (key == "secretRefs") {
      out.SecretRefs = MapField(d, v, "map[string]map[string]interface {}");
      for (auto& [store, refs] : out.SecretRefs.items()) {
        // The second level must hold maps too. A store given as a string, say, is recorded as a
        // mismatch against the whole secretRefs node.
        if (!refs.is_object() && !refs.is_null()) {
          d.Record(v, "map[string]interface {}",
                   [](const std::string&, const base::yaml::Node&) { return true; });
        }
        // A store left blank counts as present but empty, so a later lookup complains about the
        // missing ref and not about a missing store.
        if (refs.is_null()) refs = json::object();
      }
    } else {
      return false;
    }
    return true;
  });
  return base::Ok();
}

// Key names must match those that ReadYaml accepts, since a generated skeleton is meant to be read
// back through --inputs.
void WriteJson(base::json::Writer& w, const testDefinitionInputs& in) {
  w.BeginObject();
  w.Field("placeholders", in.Placeholders);
  w.Field("resource", in.Resource);
  w.Field("cookie", in.Cookie);
  w.Field("secretRefs", in.SecretRefs);
  w.EndObject();
}

namespace {

void applyDefaultsToPlaceholderMap(json& ph, const config::Config& cfg) {
  auto add = [&](const char* key, const std::string& value) {
    if (!ph.contains(key)) ph[key] = value;
  };
  if (!cfg.Org.empty()) add("context.org.id", cfg.Org);
  if (!cfg.App.empty()) add("context.app.id", cfg.App);
  if (!cfg.Env.empty()) add("context.env.id", cfg.Env);
  add("context.res.id", "shared.test-id");
  add("context.res.class", "default");
  add("context.res.guresid", "012testguresidabc");
}

// Turns the dotted keys of the inputs file into the slash-joined keys that substitution works
// with: context.res.guresid becomes context/res/guresid. The first key that cannot be parsed or
// completed ends the conversion with its error.
base::Result<placeholders::SubstitutionMap> placeholdersToSubstitutions(const json& ph) {
  placeholders::SubstitutionMap subs;
  for (const auto& [key, value] : ph.items()) {
    ASSIGN_OR_RETURN(std::vector<std::string> segs, placeholders::ParsePlaceholder(key));
    TRY(placeholders::CompleteResourceDescriptor(
        segs, key, [&](std::string_view what) -> std::optional<std::string> {
          // A descriptor that leaves out its id or class borrows it from the context entries of
          // the same map, which is why the defaults have to be in place first. A value that is not
          // a string counts as absent.
          auto it = ph.find(what == "id" ? "context.res.id" : "context.res.class");
          if (it == ph.end() || !it->is_string()) return std::nullopt;
          return it->get<std::string>();
        }));
    std::string joined;
    for (size_t i = 0; i < segs.size(); ++i) joined += (i ? "/" : "") + segs[i];
    // Two keys can become equal once completed, such as a bare resource type next to its full
    // descriptor; the one visited later then replaces the earlier.
    subs[joined] = value;
  }
  return subs;
}

// The tests shared by resolving and collecting: which kind of secret
// reference a map is, with the problems of its shape.
enum class RefKind { kNone, kPlaceholder, kStored };
// A string under "value" decides first, then "store" with "ref". A map whose "value" is itself a
// map is no reference, so {"value": {"store": "s", "ref": "r"}} is kNone here and the walk goes on
// to find the reference inside. Faults of shape are added to lines while the kind is still
// returned, so callers must look at lines as well.
RefKind secretRefsNodeASecretRef(const json& m, const std::string& path, std::vector<std::string>& lines) {
  auto value = m.find("value");
  if (value != m.end() && value->is_string()) {
    if (m.size() != 1) {
      lines.push_back(
          path +
          ": Found a secret ref, but has properties other than \"value\". If \"value\" property is "
          "specified, it must be a placeholder and must be the only property.");
    } else {
      const std::string& text = value->get_ref<const std::string&>();
      // The text must be wrapped as a whole: "${context.app.id}" passes, "x-${context.app.id}"
      // does not.
      if (!text.starts_with("${") || !text.ends_with("}")) {
        lines.push_back(
            path +
            ": Found a secret ref, \"value\" property is not a placeholder. If \"value\" property is "
            "specified, it must be a placeholder and must be the only property.");
      }
    }
    return RefKind::kPlaceholder;
  }
  auto store = m.find("store");
  auto ref = m.find("ref");
  if (store != m.end() && store->is_string() && ref != m.end() && ref->is_string()) {
    for (const auto& [key, v] : m.items()) {
      // A "version" is allowed if it is a string; with any other type it counts as a foreign
      // property.
      if (key == "store" || key == "ref" || (key == "version" && v.is_string())) continue;
      lines.push_back(
          path +
          ": Found a secret ref, but has properties other than \"store\", \"ref\" and \"version\". If "
          "\"value\" property is specified, it must be a placeholder and must be the only property.");
      // One line per reference is enough, however many foreign properties it has.
      break;
    }
    return RefKind::kStored;
  }
  return RefKind::kNone;
}

// Walks secret_refs; `on_stored` meets each reference by store and ref.
json walkSecretRefs(const json& node, const std::string& path, std::vector<std::string>& lines,
                    const std::function<json(const std::string& store, const std::string& ref,
                                             const std::string& path)>& on_stored) {
  if (node.is_object()) {
    // The list is shared by the whole walk, so growth since this point, not emptiness, tells
    // whether this very node is malformed.
    size_t before = lines.size();
    switch (secretRefsNodeASecretRef(node, path, lines)) {
      case RefKind::kPlaceholder:
        // The placeholder text is passed on unresolved; prepareDriverInputs substitutes it later,
        // together with the values.
        return node["value"];
      case RefKind::kStored:
        // A malformed reference is not looked up, which spares the user a second message about the
        // same node.
        if (lines.size() != before) return json();
        return on_stored(node["store"].get<std::string>(), node["ref"].get<std::string>(), path);
      case RefKind::kNone:
        break;
    }
    // A plain map is rebuilt key by key, with references replaced at any depth and the path
    // extended for messages.
    json out = json::object();
    for (const auto& [key, v] : node.items())
      out[key] = walkSecretRefs(v, path + "." + key, lines, on_stored);
    return out;
  }
  if (node.is_array()) {
    json out = json::array();
    for (size_t i = 0; i < node.size(); ++i) {
      out.push_back(walkSecretRefs(node[i], base::Sprintf("%s[%d]", path, i), lines, on_stored));
    }
    return out;
  }
  // Strings, numbers and nulls outside a reference land here, so a secret written in clear text
  // under secret_refs is rejected.
  lines.push_back(path + ": Unexpected leaf. In secret_refs leaves must be secret references.");
  return json();
}

// Looks up each stored reference in the inputs by store and then by ref. Lookup failures return
// null and add a line, so the walk carries on and the user sees all the problems in one error; the
// half-filled result is then dropped.
base::Result<json> secretRefsToSecrets(const json& secret_refs, const json& inputs) {
  std::vector<std::string> lines;
  json secrets = walkSecretRefs(
      secret_refs, std::string(kSecretRefsPath), lines,
      [&](const std::string& store, const std::string& ref, const std::string& path) -> json {
        auto s = inputs.find(store);
        if (s == inputs.end() || !s->is_object()) {
          lines.push_back(
              base::Sprintf("%s: Secret ref input does not have a store with ID \"%s\".", path, store));
          return json();
        }
        auto r = s->find(ref);
        if (r == s->end()) {
          lines.push_back(base::Sprintf(
              "%s: Secret ref input does not have value for ref \"%s\" in store \"%s\".", path, ref, store));
          return json();
        }
        // A ref that is present but null gets a message of its own, apart from the one for a
        // missing ref.
        if (r->is_null()) {
          lines.push_back(base::Sprintf(
              "%s: Secret ref input for ref \"%s\" in store \"%s\" is null. Not allowed.", path, ref, store));
        }
        return *r;
      });
  if (!lines.empty()) return Fail(Errorf("unable to substitute secret references:\n  %s", JoinLines(lines)));
  // A reference at the very top stands for the whole secrets map.
  if (!secrets.is_object()) {
    return Fail(
        Errorf("secret_refs must resolve to a map of secrets, got %s", drivers::toJSONObjectName(secrets)));
  }
  return secrets;
}

// Collects the placeholders of a tree as keys of found with empty strings as values; one used
// twice gives one key. Strings are searched anywhere in their text, so several placeholders in one
// string are all picked up.
void getAllPlaceholders(const json& node, json& found, const std::string& path,
                        std::vector<std::string>& lines) {
  if (node.is_object()) {
    for (const auto& [key, v] : node.items()) getAllPlaceholders(v, found, path + "." + key, lines);
  } else if (node.is_array()) {
    for (size_t i = 0; i < node.size(); ++i)
      getAllPlaceholders(node[i], found, base::Sprintf("%s[%d]", path, i), lines);
  } else if (node.is_string()) {
    for (std::string_view ph : placeholders::FindPlaceholders(node.get_ref<const std::string&>())) {
      // Cuts off the leading "${" and the closing "}": ${context.app.id} has 17 characters, of
      // which 14 from position 2 are kept.
      std::string inside(ph.substr(2, ph.size() - 3));
      base::Result<std::vector<std::string>> segs = placeholders::ParsePlaceholder(inside);
      if (!segs) {
        lines.push_back(segs.error().Message());
        continue;
      }
      found[inside] = "";
      // The key is already in found at this point, which does no harm because the caller gives up
      // its result when lines is not empty.
      if (segs->empty() || ((*segs)[0] != "resources" && (*segs)[0] != "context")) {
        lines.push_back(base::Sprintf("%s: Unrecognized placeholder format %s", path, inside));
      }
    }
  }
}

const json& Field(const std::optional<entities::ResourceDefinitionEntityDriverInputs>& di,
                  json entities::ResourceDefinitionEntityDriverInputs::*member) {
  // The empty map is static because a reference to it is returned. Absent driver inputs and
  // members that are not maps both read as empty, so callers need no checks of their own.
  static const json kEmpty = json::object();
  if (!di) return kEmpty;
  const json& v = (*di).*member;
  return v.is_object() ? v : kEmpty;
}

using DI = entities::ResourceDefinitionEntityDriverInputs;

}  // namespace

// The context defaults must already be in in.Placeholders, as nothing here adds them. The
// definition itself is left untouched: values and secrets are copies, and substitution works on
// those.
base::Result<drivers::Inputs> prepareDriverInputs(const entities::ResourceDefinition& def,
                                                  const testDefinitionInputs& in) {
  base::Result<placeholders::SubstitutionMap> subs = placeholdersToSubstitutions(in.Placeholders);
  if (!subs) return Fail(Errorf("unable to parse Placeholders: %w", subs.error()));
  const auto& di = def.Entity.DriverInputs;
  const json& secrets_in = Field(di, &DI::Secrets);
  const json& refs_in = Field(di, &DI::SecretRefs);
  if (!secrets_in.empty() && !refs_in.empty()) {
    return Fail(
        base::NewError("both secrets and secret_refs defined in driver_inputs. Only one can be defined"));
  }
  json secrets = json::object();
  if (!secrets_in.empty()) {
    secrets = secrets_in;
  } else if (!refs_in.empty()) {
    // Must come before the substitution below, since a reference of the "value" kind yields
    // placeholder text that still has to be resolved. Placeholders inside the values given under
    // secretRefs are substituted by the same pass.
    ASSIGN_OR_RETURN(secrets, secretRefsToSecrets(refs_in, in.SecretRefs));
  }
  json values = Field(di, &DI::Values);
  for (json* tree : {&values, &secrets}) {
    base::Result<placeholders::KeysUsed> used = placeholders::SubstituteInMap(*tree, *subs, false);
    if (!used) return Fail(base::NewError("unable to replace Placeholder: " + used.error().Message()));
  }
  // Looked up in the slash-joined form made by placeholdersToSubstitutions. An inputs file that
  // sets it to a number or null fails here, because the default does not replace an existing key.
  auto guresid = subs->find("context/res/guresid");
  if (guresid == subs->end() || !guresid->second.is_string()) {
    return Fail(Errorf("context.res.guresid must be a string, got %s",
                       drivers::toJSONObjectName(guresid == subs->end() ? json() : guresid->second)));
  }
  return drivers::Inputs{.GUResID = guresid->second.get<std::string>(),
                         .Type = def.Entity.Type,
                         .Resource = in.Resource,
                         .Driver = {.Values = std::move(values), .Secrets = std::move(secrets)},
                         .Cookie = in.Cookie};
}

// Finds what prepareDriverInputs would ask for. Having both secrets and secret_refs is refused as
// it is there, but as one more line, so that problems in the values are reported along with it.
base::Result<testDefinitionInputs> generateDestDefinitionInputs(const entities::ResourceDefinition& def) {
  testDefinitionInputs out;
  std::vector<std::string> lines;
  const auto& di = def.Entity.DriverInputs;
  getAllPlaceholders(Field(di, &DI::Values), out.Placeholders, "driver_inputs.values", lines);
  const json& secrets = Field(di, &DI::Secrets);
  const json& refs = Field(di, &DI::SecretRefs);
  if (!secrets.empty() && !refs.empty()) {
    lines.push_back("Both secrets and secret_refs defined in driver_inputs. Only one can be defined.");
  } else if (!secrets.empty()) {
    getAllPlaceholders(secrets, out.Placeholders, "driver_inputs.secrets", lines);
  } else if (!refs.empty()) {
    // Two passes over the same tree: the first collects the placeholders of "value" references,
    // the second the stores and refs. What the second returns is dropped; it runs for its callback
    // and its messages.
    getAllPlaceholders(refs, out.Placeholders, std::string(kSecretRefsPath), lines);
    walkSecretRefs(refs, std::string(kSecretRefsPath), lines,
                   [&](const std::string& store, const std::string& ref, const std::string&) -> json {
                     // Indexing creates the store as null, and the first assignment turns it into
                     // a map. Two references to the same store and ref share one entry.
                     json& s = out.SecretRefs[store];
                     if (!s.contains(ref)) s[ref] = "";
                     return json();
                   });
  }
  if (!lines.empty()) {
    return Fail(
        Errorf("unable to generate inputs due to errors in resource definition:\n  %s", JoinLines(lines)));
  }
  return out;
}

namespace {

// The substituted values and secrets become the output as they are; the resource inputs and the
// cookie play no part.
drivers::Outputs echoDriver(drivers::Inputs in) {
  drivers::Outputs out;
  out.Resource = std::move(in.Driver);
  out.GUResID = std::move(in.GUResID);
  out.Type = std::move(in.Type);
  return out;
}

// Checks come before work: the file must parse, hold a single definition, and the flags must agree
// before any placeholder is resolved.
base::Status RunTestDefinition(Tvxctl& tvx, base::command::Command& cmd, const std::string& path) {
  files::ReadResult read = tvx.FileReader->ReadYAMLFiles({path}, false);
  if (!read.errors.empty()) {
    std::string message = base::Sprintf("Unable to parse %s\n", path);
    for (const base::Error& e : read.errors) message += base::Sprintf("\t%s\n", e);
    return Fail(clierr::NewInputValidationError("%s", message));
  }
  // An empty file stops here as well, which keeps front() below off an empty vector.
  if (read.entities.size() != 1) {
    return Fail(Errorf("%s is a multi-part YAML. Must only contain 1 object", path));
  }
  const auto* def = dynamic_cast<const entities::ResourceDefinition*>(read.entities.front().get());
  if (read.entities.front()->GetKind() != "Definition" || def == nullptr) {
    return Fail(Errorf("%s is not a Resource Definition", path));
  }
  // Anything but json becomes yaml, the table format included, because the result is a nested
  // document and not rows.
  std::string format = tvx.Config.Output == "json" ? "json" : "yaml";

  ASSIGN_OR_RETURN(std::string inputs_path, cmd.Flags().GetString("inputs"));
  ASSIGN_OR_RETURN(bool generate, cmd.Flags().GetBool("generate"));
  if (generate) {
    if (!inputs_path.empty()) return Fail(base::NewError("cannot use both --inputs and --generate"));
    ASSIGN_OR_RETURN(testDefinitionInputs skeleton, generateDestDefinitionInputs(*def));
    return tvx.Printer(format)->Write(skeleton);
  }

  // Without --inputs the run relies on the context defaults alone, so a definition with stored
  // secret references fails for want of a store.
  testDefinitionInputs inputs;
  if (!inputs_path.empty()) {
    base::Result<testDefinitionInputs> read_inputs =
        files::ReadSingleYAMLAs<testDefinitionInputs>(*tvx.FileReader, inputs_path);
    if (!read_inputs) return Fail(Errorf("reading input file %s: %w", inputs_path, read_inputs.error()));
    inputs = std::move(*read_inputs);
  }
  // Has to run before prepareDriverInputs, which completes descriptors from these entries and
  // insists on context.res.guresid.
  applyDefaultsToPlaceholderMap(inputs.Placeholders, tvx.Config);
  ASSIGN_OR_RETURN(drivers::Inputs driver_inputs, prepareDriverInputs(*def, inputs));

  drivers::Outputs outputs;
  const std::string& driver = def->Entity.DriverType;
  // A list of permitted drivers, so an unknown one is refused instead of run. Extend it only with
  // drivers that change nothing outside this process.
  if (driver == "tarvex/echo" || driver == "tarvex/static") {
    outputs = echoDriver(std::move(driver_inputs));
  } else if (driver == "tarvex/template") {
    ASSIGN_OR_RETURN(outputs, drivers::GenerateDriverOutput(driver_inputs));
  } else {
    return Fail(
        Errorf("the driver %s may have side effects. The test-definition command can only be used with "
               "tarvex/echo and "
               "tarvex/template",
               driver));
  }
  json result = drivers::driverOutputsToMap(outputs);
  // A result that could not be printed whole is a failure, not a success.
  return tvx.Printer(format)->Write(result);
}

// What this text says about precedence and incomplete descriptors mirrors
// applyDefaultsToPlaceholderMap and placeholdersToSubstitutions, and has to change with them.
constexpr std::string_view kLong =
    R"(Locally provisions resource definitions with drivers that have no side effects. This is useful
when developing resource definitions for the template driver. The command takes an optional
YAML inputs file holding things like placeholders, resource inputs and cookies that the Ombrix
would normally manage.

DEFINITION

The resource definition is in the standard format used by "tvxctl apply". Only "driver_inputs",
"driver_type" and "type" are evaluated.

INPUTs

The inputs file has four optional top-level properties: placeholders, resource, cookie and
secretRefs. An inputs file can be generated with the --generate flag.

placeholders

Maps a placeholder (without the surrounding ${ }) to its value. Incomplete resource descriptors
are expanded from the context: a placeholder given for a resource type alone matches the
placeholders of that type with the context's class and resource ID. Context placeholders
override the context of tvxctl (its --app flag or the TARVEX_APP environment variable).

  placeholders:
    context.app.id: my-app
    resources.dns.outputs.host: my-app.example.com

resource

The resource inputs, as they are supplied to the driver.

  resource:
    id: modules.my-workload
    profile: tarvex/default-module
    spec:
      containers:
        main:
          image: registry.example.com/my-image:1.0

cookie

The cookie passed to the driver. It is parsed as YAML and is not Base64-encoded.

  cookie:
    previous: value

secretRefs

A two-level map of secret store ID, ref and value, used to resolve the secret references of
the definition.

  secretRefs:
    my-store:
      db-password: example-password
      tls-key: |
        -----BEGIN EXAMPLE KEY-----
        ZXhhbXBsZSBrZXk=
        -----END EXAMPLE KEY-----
)";

constexpr std::string_view kExample = R"(# Test the definition in my-res-def.yaml without inputs
tvxctl resources test-definition my-res-def.yaml

# Test the definition with the inputs of inputs.yaml
tvxctl resources test-definition my-res-def.yaml -i inputs.yaml

# Create an inputs file from the definition
tvxctl resources test-definition my-res-def.yaml ---generate)";

}  // namespace

// The command keeps a reference to tvx, which must therefore outlive it. ExactArgs(1) is what
// allows the callback to read args[0] unchecked.
std::unique_ptr<base::command::Command> newTestDefinitionCmd(Tvxctl& tvx) {
  auto cmd = std::make_unique<base::command::Command>(base::command::CommandSpec{
      .use = "test-definition DEFINITIONFILENAME [(-i|--inputs) INPUTFILENAME] [(-g|--generate)]",
      .aliases = {"test-def"},
      .short_help = "Locally provisions a resource as specified by a resource definition",
      .long_help = std::string(kLong),
      .example = std::string(kExample),
      .args = base::command::ExactArgs(1),
      .run = [&tvx](base::command::Command& c, const std::vector<std::string>& args) {
        return RunTestDefinition(tvx, c, args[0]);
      }});
  cmd->Flags().String("inputs", "i", "",
                      "Path to a YAML file containing inputs for testing the resource definition. (Cannot be "
                      "used with --generate.)");
  cmd->Flags().Bool("generate", "g", false,
                    "Generate an input file instead of testing. (Cannot be used with --inputs.)");
  return cmd;
}

}  // namespace tvx::cmd::resources
