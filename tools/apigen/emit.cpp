#include "tools/apigen/emit.hpp"

#include <algorithm>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace apigen {
namespace {

using K = Type::Kind;

std::string Banner(std::string_view source) {
  return "// generated from " + std::string(source) + "; do not edit\n";
}

bool IsKeyword(std::string_view s) {
  static const std::set<std::string_view> kWords = {
      "alignas",   "alignof", "and",     "asm",         "auto",     "bool",    "break",     "case",
      "catch",     "char",    "class",   "const",       "continue", "default", "delete",    "do",
      "double",    "else",    "enum",    "explicit",    "export",   "extern",  "false",     "float",
      "for",       "friend",  "goto",    "if",          "inline",   "int",     "long",      "mutable",
      "namespace", "new",     "not",     "operator",    "or",       "private", "protected", "public",
      "register",  "return",  "short",   "signed",      "sizeof",   "static",  "struct",    "switch",
      "template",  "this",    "throw",   "true",        "try",      "typedef", "typename",  "union",
      "unsigned",  "using",   "virtual", "void",        "volatile", "while",   "xor",       "ctx",
      "params",    "body",    "editors", "contentType", "server",   "rsp",     "out"};
  return kWords.count(s) > 0;
}

// A path parameter's name as a C++ identifier.
std::string ArgName(const std::string& name) { return IsKeyword(name) ? name + "_" : name; }

std::string CxxString(std::string_view s) { return base::Quote(s); }

// Scalars start out zero, like the rest of a record.
std::string Initializer(std::string_view type) {
  if (type == "bool") return " = false";
  if (type == "int64_t" || type == "double") return " = 0";
  return "";
}

class Types {
 public:
  explicit Types(const Description& d) : d_(d) {
    for (const Area& a : d.areas) {
      for (const Operation& op : a.operations) {
        for (const char* suffix : {"", "WithBody", "WithResponse", "WithBodyWithResponse"}) {
          ops_.insert(op.name + suffix);
        }
      }
      for (const Model& m : a.models) {
        for (const Field& f : m.fields) ops_.insert(f.member);
      }
    }
  }

  const Model* Find(const Type& t) const { return t.kind == K::kNamed ? d_.FindModel(t.name) : nullptr; }

  const Type& Resolve(const Type& t) const {
    const Type* cur = &t;
    while (const Model* m = Find(*cur)) {
      if (m->kind != Model::Kind::kAlias) break;
      cur = &m->alias;
    }
    return *cur;
  }

  // Lists and maps keep "never set" apart from "empty", so they are held
  // optional whatever their presence.
  bool IsContainer(const Type& t) const {
    const Type& r = Resolve(t);
    return r.kind == K::kList || r.kind == K::kMap;
  }

  bool IsTime(const Type& t) const { return Resolve(t).kind == K::kTime; }

  base::Result<std::string> Value(const Type& t, bool top = true) const {
    switch (t.kind) {
      case K::kString:
        return std::string("std::string");
      case K::kInteger:
        return std::string("int64_t");
      case K::kNumber:
        return std::string("double");
      case K::kBoolean:
        return std::string("bool");
      case K::kTime:
        if (!top) return base::Fail(base::NewError("a time is written only as a field or a parameter"));
        return std::string("base::timefmt::Time");
      case K::kUuid:
        if (!top) return base::Fail(base::NewError("a uuid is written only as a path parameter"));
        return std::string("Uuid");
      case K::kAny:
        return std::string("AnyValue");
      case K::kNamed: {
        const Model* m = Find(t);
        if (m && m->kind == Model::Kind::kAlias && !top) TRY(Value(m->alias, false));
        // A model named like a method (the union CreateArtefactVersion) or a
        // member is qualified: inside the class the plain name is the member.
        if (ops_.count(t.name)) return "::apiclient::client::" + t.name;
        return t.name;
      }
      case K::kList: {
        ASSIGN_OR_RETURN(std::string e, Value(t.Elem(), false));
        return "std::vector<" + e + ">";
      }
      case K::kMap: {
        ASSIGN_OR_RETURN(std::string e, Value(t.Elem(), false));
        return "std::map<std::string, " + e + ">";
      }
      case K::kOptional: {
        ASSIGN_OR_RETURN(std::string e, Value(t.Elem(), false));
        return "std::optional<" + e + ">";
      }
    }
    return std::string();
  }

  base::Result<std::string> Member(const Type& t, Presence p) const {
    ASSIGN_OR_RETURN(std::string v, Value(t));
    if (IsContainer(t) || p != Presence::kRequired) return "std::optional<" + v + ">";
    return v;
  }

  base::Result<std::string> Optional(const Type& t) const {
    ASSIGN_OR_RETURN(std::string v, Value(t));
    return "std::optional<" + v + ">";
  }

  // The JSON form's body argument.
  base::Result<std::string> BodyArg(const Type& t) const {
    if (IsContainer(t)) {
      ASSIGN_OR_RETURN(std::string v, Value(t));
      return "const std::optional<" + v + ">& body";
    }
    const Type& r = Resolve(t);
    if (r.kind == K::kBoolean) return std::string("bool body");
    if (r.kind == K::kInteger) return std::string("int64_t body");
    ASSIGN_OR_RETURN(std::string v, Value(t));
    return "const " + v + "& body";
  }

  std::string PathArg(const PathParam& p) const {
    switch (p.type.kind) {
      case K::kInteger:
        return "int64_t " + ArgName(p.name);
      case K::kUuid:
        return "const Uuid& " + ArgName(p.name);
      default:
        return "std::string_view " + ArgName(p.name);
    }
  }

  // Every model name that `t` mentions.
  void Names(const Type& t, std::set<std::string>& out) const {
    if (t.kind == K::kNamed) {
      if (out.insert(t.name).second) {
        if (const Model* m = Find(t); m && m->kind == Model::Kind::kAlias) Names(m->alias, out);
      }
    }
    for (const Type& a : t.args) Names(a, out);
  }

  // Model names that a member of type `t` holds by value (not inside a list or map).
  void ByValue(const Type& t, std::set<std::string>& out) const {
    if (t.kind == K::kNamed) {
      const Model* m = Find(t);
      if (m && (m->kind == Model::Kind::kRecord || m->kind == Model::Kind::kUnion)) out.insert(t.name);
    } else if (t.kind == K::kOptional) {
      ByValue(t.Elem(), out);
    }
  }

 private:
  const Description& d_;
  std::set<std::string> ops_;
};

// One generated method or function signature.
struct Sig {
  std::string name;
  std::string ret;
  std::vector<std::string> args;  // without the per-call editors
  bool editors = true;

  std::string Decl(std::string_view prefix = "", bool defaults = true) const {
    std::string s = ret + " " + std::string(prefix) + name + "(";
    std::vector<std::string> all = args;
    if (editors) all.push_back(defaults ? "const Editors& editors = {}" : "const Editors& editors");
    for (size_t i = 0; i < all.size(); ++i) s += (i ? ", " : "") + all[i];
    return s + ")";
  }
};

// The names of `args`, to pass them on; a raw body is moved.
std::string ArgNames(const std::vector<std::string>& args) {
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string name = a.substr(a.find_last_of(" &*") + 1);
    if (a == "base::http::Body body") name = "std::move(body)";
    out += (i ? ", " : "") + name;
  }
  return out;
}

class Emitter {
 public:
  explicit Emitter(const Description& d) : d_(d), t_(d) {}
  base::Result<std::map<std::string, std::string>> Run();

 private:
  // Per-operation signatures. `form` is "" (no body or JSON body) or "WithBody".
  struct OpForms {
    bool plain = false;  // <Op> exists
    bool raw = false;    // <Op>WithBody exists
  };
  OpForms Forms(const Operation& op) const {
    return {op.body_kind != Operation::BodyKind::kRaw, op.body_kind != Operation::BodyKind::kNone};
  }
  base::Result<std::vector<std::string>> OpArgs(const Operation& op, bool raw) const;
  base::Result<std::vector<Sig>> SendSigs(const Operation& op, bool with_response) const;

  using ModelPart = base::Result<std::string> (Emitter::*)(const Model&) const;
  using OperationPart = base::Result<std::string> (Emitter::*)(const Operation&) const;
  // The models of an area in dependency order, then its operations, each
  // through its part.
  base::Result<std::string> AreaParts(const Area& a, ModelPart record, ModelPart one_of,
                                      OperationPart operation) const;
  // Every send and send-and-parse signature, sorted by name.
  base::Result<std::pair<std::vector<Sig>, std::vector<Sig>>> AllSigs() const;

  base::Result<std::string> Forward() const;
  base::Result<std::string> AreaHeader(const Area& a) const;
  base::Result<std::string> AreaSource(const Area& a, bool operations) const;
  template <class T>
  base::Result<std::string> Nothing(const T&) const {
    return std::string();
  }
  base::Result<std::string> ClientHeader() const;
  base::Result<std::pair<std::string, std::string>> Unimplemented() const;

  base::Result<std::string> RecordDecl(const Model& m) const;
  base::Result<std::string> UnionDecl(const Model& m) const;
  base::Result<std::string> RecordCodec(const Model& m) const;
  base::Result<std::string> AdditionalCodec(const Model& m) const;
  base::Result<std::string> UnionCode(const Model& m) const;
  base::Result<std::string> OperationDecls(const Operation& op) const;
  base::Result<std::string> OperationCode(const Operation& op) const;
  base::Result<std::string> Builder(const Operation& op, bool raw) const;
  base::Result<std::string> Parser(const Operation& op) const;

  base::Result<std::vector<const Model*>> SortedModels(const Area& a) const;
  base::Result<std::vector<std::string>> Includes(const Area& a) const;
  std::set<std::string> AreaNames(const Area& a) const;
  std::string Source(const Area& a) const { return a.file; }

  const Description& d_;
  Types t_;
};

base::Result<std::vector<std::string>> Emitter::OpArgs(const Operation& op, bool raw) const {
  std::vector<std::string> args;
  for (const PathParam& p : op.path_params) args.push_back(t_.PathArg(p));
  if (op.HasParams()) args.push_back("const " + op.name + "Params* params");
  if (raw) {
    args.push_back("std::string_view contentType");
    args.push_back("base::http::Body body");
  } else if (op.body_kind == Operation::BodyKind::kJson) {
    ASSIGN_OR_RETURN(std::string b, t_.BodyArg(op.body));
    args.push_back(b);
  }
  return args;
}

base::Result<std::vector<Sig>> Emitter::SendSigs(const Operation& op, bool with_response) const {
  std::vector<Sig> out;
  OpForms f = Forms(op);
  for (bool raw : {false, true}) {
    if (raw ? !f.raw : !f.plain) continue;
    Sig s;
    s.name = op.name + (raw ? "WithBody" : "") + (with_response ? "WithResponse" : "");
    s.ret = with_response ? "base::Result<" + op.name + "Response>"
                          : std::string("base::Result<base::http::Response>");
    s.args.push_back("const Context& ctx");
    ASSIGN_OR_RETURN(auto rest, OpArgs(op, raw));
    s.args.insert(s.args.end(), rest.begin(), rest.end());
    out.push_back(std::move(s));
  }
  return out;
}

std::set<std::string> Emitter::AreaNames(const Area& a) const {
  std::set<std::string> names;
  for (const Model& m : a.models) {
    for (const Field& f : m.fields) t_.Names(f.type, names);
    if (m.additional) t_.Names(*m.additional, names);
    if (m.kind == Model::Kind::kAlias) t_.Names(m.alias, names);
    for (const auto& v : m.variants) names.insert(v.second);
  }
  for (const Operation& op : a.operations) {
    for (const Param& p : op.params) t_.Names(p.type, names);
    if (op.body_kind == Operation::BodyKind::kJson) t_.Names(op.body, names);
    for (const Response& r : op.responses) {
      if (!r.is_inline) t_.Names(r.type, names);
    }
  }
  return names;
}

base::Result<std::vector<std::string>> Emitter::Includes(const Area& a) const {
  std::set<std::string> areas;
  for (const std::string& n : AreaNames(a)) {
    const Area* other = d_.AreaOf(n);
    if (other && other != &a) areas.insert(other->name);
  }
  return std::vector<std::string>(areas.begin(), areas.end());
}

// Models in an order in which every record follows the records it holds by
// value, and where it can, also those its lists and maps hold: a defaulted
// comparison may need their element types complete (clang checks it when the
// record is defined), while a record that holds itself through a list can
// only come first.
base::Result<std::vector<const Model*>> Emitter::SortedModels(const Area& a) const {
  std::vector<const Model*> out;
  std::map<std::string, int> state;  // 1 visiting, 2 done
  std::function<base::Status(const Model&, bool)> visit = [&](const Model& m, bool by_value) -> base::Status {
    int& s = state[m.name];
    if (s == 2) return base::Ok();
    if (s == 1) {
      if (!by_value) return base::Ok();
      return base::Fail(base::NewError(m.pos.String() + ": " + m.name + " holds itself by value"));
    }
    s = 1;
    std::set<std::string> deps, held;
    for (const Field& f : m.fields) {
      if (t_.IsContainer(f.type)) {
        t_.Names(f.type, held);
      } else {
        t_.ByValue(f.type, deps);
      }
    }
    if (m.additional) t_.Names(*m.additional, held);
    for (const std::string& dep : deps) {
      const Model* dm = d_.FindModel(dep);
      if (d_.AreaOf(dep) == &a) TRY(visit(*dm, true));
    }
    for (const std::string& dep : held) {
      const Model* dm = d_.FindModel(dep);
      if (dm && d_.AreaOf(dep) == &a &&
          (dm->kind == Model::Kind::kRecord || dm->kind == Model::Kind::kUnion)) {
        TRY(visit(*dm, false));
      }
    }
    state[m.name] = 2;
    out.push_back(&m);
    return base::Ok();
  };
  for (const Model& m : a.models) {
    if (m.kind == Model::Kind::kRecord || m.kind == Model::Kind::kUnion) TRY(visit(m, true));
  }
  return out;
}

// --- forward.hpp ---

base::Result<std::string> Emitter::Forward() const {
  std::string s = Banner("api/*.yaml");
  s += R"(// Declarations of every model, parameter record and typed answer, so that
// the interface header can name them without defining them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "apiclient/client/types.hpp"

namespace apiclient::client {

)";
  std::vector<const Model*> aliases;
  for (const Area& a : d_.areas) {
    for (const Model& m : a.models) {
      switch (m.kind) {
        case Model::Kind::kRecord:
          s += "struct " + m.name + ";\n";
          break;
        case Model::Kind::kUnion:
          s += "class " + m.name + ";\n";
          break;
        case Model::Kind::kEnum:
          s += "using " + m.name + " = std::string;\n";
          break;
        case Model::Kind::kAlias:
          aliases.push_back(&m);
          break;
      }
    }
  }
  // Aliases may name one another: write each after those it names.
  std::set<std::string> written;
  std::function<base::Status(const Model&)> alias = [&](const Model& m) -> base::Status {
    if (written.count(m.name)) return base::Ok();
    std::set<std::string> names;
    t_.Names(m.alias, names);
    for (const std::string& n : names) {
      const Model* o = d_.FindModel(n);
      if (o && o->kind == Model::Kind::kAlias && o != &m) TRY(alias(*o));
    }
    ASSIGN_OR_RETURN(std::string v, t_.Value(m.alias));
    s += "using " + m.name + " = " + v + ";\n";
    written.insert(m.name);
    return base::Ok();
  };
  for (const Model* m : aliases) TRY(alias(*m));
  s += "\n";
  for (const Area& a : d_.areas) {
    for (const Operation& op : a.operations) {
      if (op.HasParams()) s += "struct " + op.name + "Params;\n";
      s += "struct " + op.name + "Response;\n";
    }
  }
  s += "\n}  // namespace apiclient::client\n";
  return s;
}

// --- area header ---

base::Result<std::string> Emitter::RecordDecl(const Model& m) const {
  std::string s = "struct " + m.name + " {\n";
  s += "  static constexpr std::string_view kJsonTypeName = " + CxxString("client." + m.name) + ";\n\n";
  for (const Field& f : m.fields) {
    ASSIGN_OR_RETURN(std::string type, t_.Member(f.type, f.presence));
    s += "  " + type + " " + f.member + Initializer(type) + ";\n";
  }
  if (m.additional) {
    ASSIGN_OR_RETURN(std::string v, t_.Value(*m.additional, false));
    s += "  // Every other key of the object, held by key.\n";
    s += "  std::optional<std::map<std::string, " + v + ">> AdditionalProperties;\n\n";
    s += "  // The value kept under `name`, and whether there is one.\n";
    s += "  std::pair<" + v + ", bool> Get(std::string_view name) const;\n";
    s += "  // Keeps `value` under `name`, replacing an earlier one.\n";
    s += "  void Set(std::string name, " + v + " value);\n";
    s += "  base::Result<std::string> MarshalJSON() const;\n";
    s += "  base::Status UnmarshalJSON(std::string_view data);\n";
  }
  s += "\n  friend bool operator==(const " + m.name + "&, const " + m.name + "&) = default;\n";
  s += "};\n";
  s += "void WriteJson(base::json::Writer& w, const " + m.name + "& v);\n";
  s += "void ReadJson(base::json::Decoder& d, const base::json::Value& x, " + m.name + "& out);\n";
  if (!m.additional)
    s += "void ReadJson(base::json::TextDecoder& d, base::json::Node x, " + m.name + "& out);\n";
  s += "\n";
  return s;
}

base::Result<std::string> Emitter::UnionDecl(const Model& m) const {
  std::string variants;
  for (const auto& [value, variant] : m.variants) variants += (variants.empty() ? "" : ", ") + variant;
  std::string s = "// One of " + variants + ", told apart by \"" + m.discriminator +
                  "\"; the whole object is kept as JSON.\n";
  s += "class " + m.name + " {\n public:\n";
  s += "  static constexpr std::string_view kJsonTypeName = " + CxxString("client." + m.name) + ";\n\n";
  for (const UnionBase& b : m.base) s += "  std::string " + b.member + ";\n";
  s += "\n";
  for (const auto& [value, variant] : m.variants) {
    s += "  base::Result<" + variant + "> As" + variant + "() const;\n";
    s += "  base::Status From" + variant + "(const " + variant + "& v);\n";
    s += "  base::Status Merge" + variant + "(const " + variant + "& v);\n";
  }
  s += "  // The discriminator as the kept JSON holds it.\n";
  s += "  base::Result<std::string> Discriminator() const;\n";
  s += "  base::Result<std::variant<" + variants + ">> ValueByDiscriminator() const;\n";
  s += "  base::Result<std::string> MarshalJSON() const;\n";
  s += "  base::Status UnmarshalJSON(std::string_view data);\n\n";
  s += "  friend bool operator==(const " + m.name + "&, const " + m.name + "&) = default;\n";
  s += "  friend void ReadJson(base::json::Decoder& d, const base::json::Value& x, " + m.name + "& out);\n\n";
  s += " private:\n  std::optional<std::string> union_;\n};\n";
  s += "void WriteJson(base::json::Writer& w, const " + m.name + "& v);\n\n";
  return s;
}

base::Result<std::string> Emitter::OperationDecls(const Operation& op) const {
  std::string s;
  if (op.HasParams()) {
    s += "struct " + op.name + "Params {\n";
    for (const Param& p : op.params) {
      ASSIGN_OR_RETURN(std::string type, t_.Optional(p.type));
      s += "  " + type + " " + p.member + ";\n";
    }
    s += "};\n\n";
  }
  s += "struct " + op.name + "Response {\n";
  s += "  std::string Body;\n";
  s += "  std::optional<base::http::Response> HTTPResponse;\n";
  for (const Response& r : op.responses) {
    std::string type = "InlineOneOf";
    if (!r.is_inline) {
      ASSIGN_OR_RETURN(type, t_.Value(r.type));
    }
    s += "  std::optional<" + type + "> " + r.field + ";\n";
  }
  s += "\n  std::string Status() const { return StatusOf(HTTPResponse); }\n";
  s += "  int StatusCode() const { return StatusCodeOf(HTTPResponse); }\n";
  s += "};\n";
  OpForms f = Forms(op);
  for (bool raw : {false, true}) {
    if (raw ? !f.raw : !f.plain) continue;
    ASSIGN_OR_RETURN(auto args, OpArgs(op, raw));
    args.insert(args.begin(), "std::string_view server");
    Sig sig{"New" + op.name + "Request" + (raw ? "WithBody" : ""), "base::Result<base::http::Request>", args,
            false};
    s += sig.Decl() + ";\n";
  }
  s += "base::Result<" + op.name + "Response> Parse" + op.name + "Response(base::http::Response rsp);\n\n";
  return s;
}

base::Result<std::string> Emitter::AreaParts(const Area& a, ModelPart record, ModelPart one_of,
                                             OperationPart operation) const {
  std::string s;
  ASSIGN_OR_RETURN(auto models, SortedModels(a));
  for (const Model* m : models) {
    ASSIGN_OR_RETURN(std::string part, (this->*(m->kind == Model::Kind::kRecord ? record : one_of))(*m));
    s += part;
  }
  for (const Operation& op : a.operations) {
    ASSIGN_OR_RETURN(std::string part, (this->*operation)(op));
    s += part;
  }
  return s + "}  // namespace apiclient::client\n";
}

base::Result<std::string> Emitter::AreaHeader(const Area& a) const {
  std::string s = Banner(Source(a));
  s += "#pragma once\n\n#include \"apiclient/client/forward.hpp\"\n";
  ASSIGN_OR_RETURN(auto includes, Includes(a));
  for (const std::string& inc : includes) s += "#include \"apiclient/client/" + inc + ".hpp\"\n";
  s += "\nnamespace apiclient::client {\n\n";
  ASSIGN_OR_RETURN(std::string parts,
                   AreaParts(a, &Emitter::RecordDecl, &Emitter::UnionDecl, &Emitter::OperationDecls));
  return s + parts;
}

// --- area source ---

std::string WriteField(const Types& t, const Field& f, std::string_view obj, std::string_view w) {
  std::string key = CxxString(f.key);
  std::string member = std::string(obj) + f.member;
  if (t.IsTime(f.type)) {
    switch (f.presence) {
      case Presence::kOmit:
        return "  TimeFieldOmitEmpty(" + std::string(w) + ", " + key + ", " + member + ");\n";
      default:
        return "  TimeField(" + std::string(w) + ", " + key + ", " + member + ");\n";
    }
  }
  if (f.presence == Presence::kOmit)
    return "  " + std::string(w) + ".FieldOmitEmpty(" + key + ", " + member + ");\n";
  return "  " + std::string(w) + ".Field(" + key + ", " + member + ");\n";
}

base::Result<std::string> Emitter::RecordCodec(const Model& m) const {
  if (m.additional) return AdditionalCodec(m);
  std::string s = "void WriteJson(base::json::Writer& w, const " + m.name + "& v) {\n  w.BeginObject();\n";
  for (const Field& f : m.fields) s += WriteField(t_, f, "v.", "w");
  s += "  w.EndObject();\n}\n\n";
  // One body reads from a Value and from text alike. Its keys are one table
  // outside the template: a table inside would be one per reader, and every
  // table of texts is relocated when the program starts.
  s += "namespace {\n";
  const std::string keys = "k" + m.name + "Keys";
  if (!m.fields.empty()) {
    s += "constexpr std::string_view " + keys + "[] = {";
    for (size_t i = 0; i < m.fields.size(); ++i) s += (i ? ", " : "") + CxxString(m.fields[i].key);
    s += "};\n";
  }
  s += "template <class D, class V>\nvoid ReadFields(D& d, const V& x, " + m.name + "& out) {\n";
  if (m.fields.empty()) {
    s += "  d.ReadObject(x, " + m.name + "::kJsonTypeName, {}, [](size_t, const auto&) {});\n";
  } else {
    s +=
        "  d.ReadObject(x, " + m.name + "::kJsonTypeName, " + keys + ", [&](size_t field, const auto& v) {\n";
    s += "    switch (field) {\n";
    for (size_t i = 0; i < m.fields.size(); ++i) {
      const Field& f = m.fields[i];
      std::string read =
          t_.IsTime(f.type) ? "ReadTime(d, v, out." + f.member + ")" : "d.Read(v, out." + f.member + ")";
      s += "      case " + std::to_string(i) + ": " + read + "; break;\n";
    }
    s += "    }\n  });\n";
  }
  s += "}\n}  // namespace\n\n";
  s += "void ReadJson(base::json::Decoder& d, const base::json::Value& x, " + m.name +
       "& out) { ReadFields(d, x, out); }\n";
  s += "void ReadJson(base::json::TextDecoder& d, base::json::Node x, " + m.name +
       "& out) { ReadFields(d, x, out); }\n\n";
  return s;
}

base::Result<std::string> Emitter::AdditionalCodec(const Model& m) const {
  ASSIGN_OR_RETURN(std::string v, t_.Value(*m.additional, false));
  std::string s;
  s += "std::pair<" + v + ", bool> " + m.name + "::Get(std::string_view name) const {\n";
  s += "  return AdditionalGet(AdditionalProperties, name);\n}\n\n";
  s += "void " + m.name + "::Set(std::string name, " + v + " value) {\n";
  s += "  AdditionalSet(AdditionalProperties, std::move(name), std::move(value));\n}\n\n";
  s += "base::Result<std::string> " + m.name +
       "::MarshalJSON() const { return base::json::Marshal(*this); }\n\n";
  s += "base::Status " + m.name +
       "::UnmarshalJSON(std::string_view data) { return base::json::Unmarshal(data, *this); }\n\n";
  s += "void WriteJson(base::json::Writer& w, const " + m.name + "& v) {\n";
  s += "  AdditionalWriter a;\n";
  for (const Field& f : m.fields) {
    std::string key = CxxString(f.key);
    if (f.presence == Presence::kOmit) {
      s += "  if (v." + f.member + ") a.Field(" + key + ", *v." + f.member + ");\n";
    } else {
      s += "  a.Field(" + key + ", v." + f.member + ");\n";
    }
  }
  s += "  a.Rest(v.AdditionalProperties);\n";
  s += "  a.Finish(w);\n}\n\n";
  s += "void ReadJson(base::json::Decoder& d, const base::json::Value& x, " + m.name + "& out) {\n";
  s += "  AdditionalReader r(d, x);\n";
  for (const Field& f : m.fields) {
    if (t_.IsTime(f.type))
      return base::Fail(base::NewError(m.pos.String() + ": no time beside additionalProperties"));
    s += "  r.Field(" + CxxString(f.key) + ", out." + f.member + ");\n";
  }
  s += "  r.Rest(out.AdditionalProperties);\n}\n\n";
  return s;
}

base::Result<std::string> Emitter::UnionCode(const Model& m) const {
  std::string variants;
  for (const auto& [value, variant] : m.variants) variants += (variants.empty() ? "" : ", ") + variant;
  const UnionBase* disc = nullptr;
  for (const UnionBase& b : m.base) {
    if (b.key == m.discriminator) disc = &b;
  }
  auto bases = [&](std::string_view obj) {
    std::string s = "{";
    for (size_t i = 0; i < m.base.size(); ++i) {
      s += (i ? ", " : "") + std::string("{") + CxxString(m.base[i].key) + ", &" + std::string(obj) +
           m.base[i].member + "}";
    }
    return s + "}";
  };
  std::string s;
  for (const auto& [value, variant] : m.variants) {
    s += "base::Result<" + variant + "> " + m.name + "::As" + variant + "() const {\n";
    s += "  return UnionAs<" + variant + ">(union_);\n}\n\n";
    s += "base::Status " + m.name + "::From" + variant + "(const " + variant + "& v) {\n";
    s += "  " + disc->member + " = " + CxxString(value) + ";\n  return UnionFrom(union_, v);\n}\n\n";
    s += "base::Status " + m.name + "::Merge" + variant + "(const " + variant + "& v) {\n";
    s += "  " + disc->member + " = " + CxxString(value) + ";\n  return UnionMerge(union_, v);\n}\n\n";
  }
  s += "base::Result<std::string> " + m.name + "::Discriminator() const {\n";
  s += "  return UnionDiscriminator(union_, " + CxxString(m.discriminator) + ");\n}\n\n";
  s += "base::Result<std::variant<" + variants + ">> " + m.name + "::ValueByDiscriminator() const {\n";
  s += "  ASSIGN_OR_RETURN(std::string value, Discriminator());\n";
  for (const auto& [value, variant] : m.variants) {
    s += "  if (value == " + CxxString(value) + ") {\n";
    s += "    ASSIGN_OR_RETURN(" + variant + " v, As" + variant + "());\n";
    s += "    return std::variant<" + variants + ">(std::in_place_type<" + variant +
         ">, std::move(v));\n  }\n";
  }
  s += "  return base::Fail(UnknownDiscriminator(value));\n}\n\n";
  s += "base::Result<std::string> " + m.name + "::MarshalJSON() const {\n";
  s += "  return UnionMarshal(union_, " + bases("") + ");\n}\n\n";
  s += "base::Status " + m.name + "::UnmarshalJSON(std::string_view data) {\n";
  s += "  return UnionUnmarshal(data, union_, " + bases("") + ");\n}\n\n";
  s += "void WriteJson(base::json::Writer& w, const " + m.name +
       "& v) { WriteMarshaled(w, v.MarshalJSON()); }\n\n";
  s += "void ReadJson(base::json::Decoder& d, const base::json::Value& x, " + m.name + "& out) {\n";
  s += "  UnionRead(d, x, out.union_, " + bases("out.") + ");\n}\n\n";
  return s;
}

base::Result<std::string> Emitter::Builder(const Operation& op, bool raw) const {
  ASSIGN_OR_RETURN(auto args, OpArgs(op, raw));
  args.insert(args.begin(), "std::string_view server");
  std::string name = "New" + op.name + "Request" + (raw ? "WithBody" : "");
  Sig sig{name, "base::Result<base::http::Request>", args, false};
  std::string s = sig.Decl() + " {\n";
  if (!raw && op.body_kind == Operation::BodyKind::kJson) {
    // The JSON form encodes the body and hands it on to the raw form.
    std::vector<std::string> pass;
    for (const PathParam& p : op.path_params) pass.push_back(ArgName(p.name));
    if (op.HasParams()) pass.push_back("params");
    std::string names;
    for (const std::string& p : pass) names += ", " + p;
    s += "  ASSIGN_OR_RETURN(std::string encoded, EncodeBody(body));\n";
    s += "  return New" + op.name + "RequestWithBody(server" + names +
         ", \"application/json\", base::http::Body::FromBytes(std::move(encoded)));\n}\n\n";
    return s;
  }
  s += "  RequestBuilder b(" + CxxString(op.method) + ", server);\n";
  // The path as literal pieces and escaped parameters.
  std::string path = op.path;
  size_t i = 0;
  std::string chain = "  b";
  for (const PathParam& p : op.path_params) {
    size_t open = path.find('{', i);
    chain += ".Literal(" + CxxString(path.substr(i, open - i)) + ").Segment(" + ArgName(p.name) + ")";
    i = path.find('}', open) + 1;
  }
  if (i < path.size()) chain += ".Literal(" + CxxString(path.substr(i)) + ")";
  s += chain + ";\n";
  if (op.HasParams()) {
    s += "  if (params) {\n";
    for (const Param& p : op.params) {
      std::string call = p.in == Param::In::kHeader             ? "Header"
                         : p.style == Param::Style::kDeepObject ? "DeepObject"
                                                                : "Query";
      s += "    b." + call + "(" + CxxString(p.name) + ", params->" + p.member + ");\n";
    }
    s += "  }\n";
  }
  if (raw) s += "  b.Body(contentType, std::move(body));\n";
  s += "  return b.Build();\n}\n\n";
  return s;
}

base::Result<std::string> Emitter::Parser(const Operation& op) const {
  const std::string type = op.name + "Response";
  // The reader picks the documented answer and decodes it; both the parser
  // and the sending call read through it.
  std::string s = "namespace {\nbase::Status Read" + type + "(const Answer& " +
                  (op.responses.empty() ? "" : "a") + ", " + type + "& " +
                  (op.responses.empty() ? "" : "out") + ") {\n";
  std::vector<const Response*> order;
  for (const Response& r : op.responses) {
    if (!r.yaml) order.push_back(&r);
  }
  for (const Response& r : op.responses) {
    if (r.yaml) order.push_back(&r);
  }
  for (const Response* r : order) {
    std::string code = std::to_string(r->status);
    std::string test = r->yaml    ? "a.Yaml(" + code + ")"
                       : r->media ? "a.Media(" + code + ", " + CxxString(*r->media) + ")"
                                  : "a.Json(" + code + ")";
    std::string decode = r->yaml ? "a.DecodeYaml(out." + r->field + ")" : "a.Decode(out." + r->field + ")";
    s += "  if (" + test + ") return " + decode + ";\n";
  }
  s += "  return base::Ok();\n}\n}  // namespace\n\n";
  s += "base::Result<" + type + "> Parse" + type + "(base::http::Response rsp) {\n";
  s += "  return ParseAnswer<" + type + ">(std::move(rsp), &Read" + type + ");\n}\n\n";
  return s;
}

base::Result<std::string> Emitter::OperationCode(const Operation& op) const {
  std::string s;
  OpForms f = Forms(op);
  for (bool raw : {false, true}) {
    if (raw ? !f.raw : !f.plain) continue;
    ASSIGN_OR_RETURN(std::string b, Builder(op, raw));
    s += b;
  }
  ASSIGN_OR_RETURN(std::string p, Parser(op));
  s += p;
  ASSIGN_OR_RETURN(auto sends, SendSigs(op, false));
  ASSIGN_OR_RETURN(auto parses, SendSigs(op, true));
  for (size_t i = 0; i < sends.size(); ++i) {
    const Sig& send = sends[i];
    std::vector<std::string> rest(send.args.begin() + 1, send.args.end());
    std::string builder = "New" + op.name + "Request" + (send.name.ends_with("WithBody") ? "WithBody" : "");
    std::string rest_names = ArgNames(rest);
    s += send.Decl("Client::", false) + " {\n";
    s += "  return Send(ctx, " + builder + "(Server" + (rest.empty() ? "" : ", " + rest_names) +
         "), editors);\n}\n\n";
    const Sig& parse = parses[i];
    std::string args = ArgNames(send.args);
    s += parse.Decl("ClientWithResponses::", false) + " {\n";
    s += "  return Parsed(client_->" + send.name + "(" + args + ", editors), &Read" + op.name +
         "Response);\n}\n\n";
  }
  return s;
}

// The codecs of an area's models and its operations go to two sources, so
// that the largest areas still compile in parallel.
base::Result<std::string> Emitter::AreaSource(const Area& a, bool operations) const {
  std::string s = Banner(Source(a));
  s += "#include \"apiclient/client/" + a.name + ".hpp\"\n\n";
  if (operations) s += "#include \"apiclient/client/client.hpp\"\n";
  s += "#include \"apiclient/client/runtime.hpp\"\n\n";
  s += "namespace apiclient::client {\n\n";
  s += "using namespace rt;  // NOLINT: the runtime that every definition below calls\n\n";
  ASSIGN_OR_RETURN(std::string parts,
                   operations ? AreaParts(a, &Emitter::Nothing, &Emitter::Nothing, &Emitter::OperationCode)
                              : AreaParts(a, &Emitter::RecordCodec, &Emitter::UnionCode, &Emitter::Nothing));
  return s + parts;
}

// --- client.hpp ---

base::Result<std::pair<std::vector<Sig>, std::vector<Sig>>> Emitter::AllSigs() const {
  std::vector<Sig> sends, parses;
  for (const Area& a : d_.areas) {
    for (const Operation& op : a.operations) {
      ASSIGN_OR_RETURN(auto s, SendSigs(op, false));
      ASSIGN_OR_RETURN(auto p, SendSigs(op, true));
      sends.insert(sends.end(), s.begin(), s.end());
      parses.insert(parses.end(), p.begin(), p.end());
    }
  }
  auto by_name = [](const Sig& x, const Sig& y) { return x.name < y.name; };
  std::sort(sends.begin(), sends.end(), by_name);
  std::sort(parses.begin(), parses.end(), by_name);
  return std::make_pair(std::move(sends), std::move(parses));
}

base::Result<std::string> Emitter::ClientHeader() const {
  ASSIGN_OR_RETURN(auto sigs, AllSigs());
  const auto& [sends, parses] = sigs;
  std::string s = Banner("api/*.yaml");
  s += R"(// The two interfaces through which callers reach every operation, and the
// generated client that implements them.
#pragma once

#include <memory>

#include "apiclient/client/client_core.hpp"
#include "apiclient/client/forward.hpp"

namespace apiclient::client {

// Sends each operation and returns the HTTP response, or the error of
// building, editing or sending the request.
class ClientInterface {
 public:
  virtual ~ClientInterface() = default;

)";
  for (const Sig& x : sends) s += "  virtual " + x.Decl() + " = 0;\n";
  s += R"(};

// Sends each operation and returns its typed answer; an HTTP error status is
// an answer, not an error.
class ClientWithResponsesInterface {
 public:
  virtual ~ClientWithResponsesInterface() = default;

)";
  for (const Sig& x : parses) s += "  virtual " + x.Decl() + " = 0;\n";
  s += R"(};

// Builds each request from Server, runs the editors and hands it to the sender.
class Client : public ClientInterface, public ClientCore {
 public:
)";
  for (const Sig& x : sends) s += "  " + x.Decl() + " override;\n";
  s += R"(};

// Sends through a ClientInterface and parses the answers.
class ClientWithResponses : public ClientWithResponsesInterface {
 public:
  explicit ClientWithResponses(std::shared_ptr<ClientInterface> client) : client_(std::move(client)) {}

  const std::shared_ptr<ClientInterface>& Inner() const { return client_; }

)";
  for (const Sig& x : parses) s += "  " + x.Decl() + " override;\n";
  s += "\n private:\n  std::shared_ptr<ClientInterface> client_;\n};\n\n}  // namespace apiclient::client\n";
  return s;
}

base::Result<std::pair<std::string, std::string>> Emitter::Unimplemented() const {
  ASSIGN_OR_RETURN(auto sigs, AllSigs());
  const auto& [sends, parses] = sigs;
  std::string h = Banner("api/*.yaml");
  h += R"(// Stand-ins for tests: every method fails with "<method> is not implemented",
// so that a fake overrides only the operations that its test reaches.
#pragma once

#include "apiclient/client/client.hpp"

namespace apiclient::client {

class UnimplementedClient : public ClientInterface {
 public:
)";
  for (const Sig& x : sends) h += "  " + x.Decl() + " override;\n";
  h += "};\n\nclass UnimplementedClientWithResponses : public ClientWithResponsesInterface {\n public:\n";
  for (const Sig& x : parses) h += "  " + x.Decl() + " override;\n";
  h += "};\n\n}  // namespace apiclient::client\n";

  std::string c = Banner("api/*.yaml");
  c += "#include \"apiclient/client/unimplemented.hpp\"\n\n";
  for (const Area& a : d_.areas) c += "#include \"apiclient/client/" + a.name + ".hpp\"\n";
  c += "\n";
  c += "namespace apiclient::client {\n\n";
  auto body = [](const Sig& x, std::string_view cls) {
    std::string s;
    // Arguments are unnamed: nothing reads them.
    s += x.ret + " " + std::string(cls) + "::" + x.name + "(";
    for (size_t i = 0; i < x.args.size(); ++i) {
      const std::string& a = x.args[i];
      s += (i ? ", " : "") + a.substr(0, a.find_last_of(" &*") + 1);
      while (!s.empty() && s.back() == ' ') s.pop_back();
    }
    s += ", const Editors&) {\n  return base::Fail(NotImplemented(" + CxxString(x.name) + "));\n}\n\n";
    return s;
  };
  for (const Sig& x : sends) c += body(x, "UnimplementedClient");
  for (const Sig& x : parses) c += body(x, "UnimplementedClientWithResponses");
  c += "}  // namespace apiclient::client\n";
  return std::make_pair(h, c);
}

base::Result<std::map<std::string, std::string>> Emitter::Run() {
  std::map<std::string, std::string> out;
  // Area headers include one another; a cycle would not compile.
  std::map<std::string, std::vector<std::string>> graph;
  for (const Area& a : d_.areas) {
    ASSIGN_OR_RETURN(graph[a.name], Includes(a));
  }
  std::map<std::string, int> state;
  std::function<base::Status(const std::string&)> visit = [&](const std::string& n) -> base::Status {
    if (state[n] == 2) return base::Ok();
    if (state[n] == 1)
      return base::Fail(base::NewError("the models of area " + n + " and another area refer to each other"));
    state[n] = 1;
    for (const std::string& m : graph[n]) TRY(visit(m));
    state[n] = 2;
    return base::Ok();
  };
  for (const auto& [n, _] : graph) TRY(visit(n));

  ASSIGN_OR_RETURN(out["forward.hpp"], Forward());
  ASSIGN_OR_RETURN(out["client.hpp"], ClientHeader());
  ASSIGN_OR_RETURN(auto unimpl, Unimplemented());
  out["unimplemented.hpp"] = std::move(unimpl.first);
  out["unimplemented.cpp"] = std::move(unimpl.second);
  for (const Area& a : d_.areas) {
    for (const char* reserved : {"forward", "client", "unimplemented", "types", "runtime", "client_core"}) {
      if (a.name == reserved) return base::Fail(base::NewError("the area name " + a.name + " is taken"));
    }
    ASSIGN_OR_RETURN(out[a.name + ".hpp"], AreaHeader(a));
    ASSIGN_OR_RETURN(out[a.name + "_models.cpp"], AreaSource(a, false));
    ASSIGN_OR_RETURN(out[a.name + ".cpp"], AreaSource(a, true));
  }
  return out;
}

}  // namespace

base::Result<std::map<std::string, std::string>> Emit(const Description& d) { return Emitter(d).Run(); }

}  // namespace apigen
