/*
 * Turns YAML description files into one checked Description, stopping at the first error.
 * LoadDescription parses each text, has a FileReader turn the node tree into an Area, and collects
 * the areas. Only then can names be resolved across files: it refuses repeated model names, builds
 * the name index with Reindex, and runs a Checker that looks names up through that index.
 * FileReader therefore judges the shape of one file, while Checker judges references, clashes and
 * order, and also fills in answer field names left out of the files. The small text helpers at the
 * end parse types and derive member and area names.
 */
#include "tools/apigen/load.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>
#include <utility>

#include "base/yaml/reader.hpp"

namespace apigen {
namespace {

using base::yaml::Node;

std::string Quoted(std::string_view s) { return base::Quote(s); }

// Reading of one file's node tree; the first error wins and stops the file.
class FileReader {
 public:
  explicit FileReader(std::string file) : file_(std::move(file)) {}

  Position Pos(const Node& n) const { return {file_, n.mark.line, n.mark.column}; }

  base::Error Err(const Node& n, std::string_view message) const {
    return base::NewError(Pos(n).String() + ": " + std::string(message));
  }

  // Values are taken as text whatever they look like in YAML, so a status or a true/false flag
  // reaches its reader as a string and is parsed there. The result is a copy, which lets the
  // finished Area outlive the node tree.
  base::Result<std::string> Scalar(const Node& n, std::string_view what) const {
    const Node& r = n.Resolved();
    if (!r.IsScalar()) return base::Fail(Err(r, std::string(what) + " must be a scalar"));
    return std::string(r.value);
  }

  // Sets `out` from the member `key` when the mapping has it.
  template <class T>
  base::Status ScalarIf(const std::map<std::string, const Node*>& m, const std::string& key, T& out) const {
    // An absent key leaves `out` as it was, so callers store the default first and let the file
    // override it, as ReadField does with MemberName. T is a template parameter so that `out` need
    // not be a plain string.
    auto it = m.find(key);
    if (it == m.end()) return base::Ok();
    ASSIGN_OR_RETURN(out, Scalar(*it->second, key));
    return base::Ok();
  }

  // The members of a mapping by key; keys outside `allowed` are refused so
  // that a misspelt flag cannot be silently ignored.
  base::Result<std::map<std::string, const Node*>> Mapping(
      const Node& n, std::string_view what, std::initializer_list<std::string_view> allowed) const {
    const Node& r = n.Resolved();
    if (!r.IsMapping()) return base::Fail(Err(r, std::string(what) + " must be a mapping"));
    std::map<std::string, const Node*> out;
    // Children alternate key, value, key, value. Writing the bound as i + 1 < size keeps an empty
    // mapping from wrapping around, which size - 1 would do on an unsigned zero.
    for (size_t i = 0; i + 1 < r.children.size(); i += 2) {
      const Node& k = r.children[i]->Resolved();
      ASSIGN_OR_RETURN(std::string key, Scalar(k, "a key"));
      if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
        return base::Fail(Err(k, "unknown key " + Quoted(key) + " in " + std::string(what)));
      }
      // The stored node is already resolved, so callers may test IsMapping on it directly. The
      // pointers lead into the document's tree and are good only while that document lives.
      out[key] = &r.children[i + 1]->Resolved();
    }
    return out;
  }

  base::Result<std::vector<const Node*>> Sequence(const Node& n, std::string_view what) const {
    const Node& r = n.Resolved();
    if (!r.IsSequence()) return base::Fail(Err(r, std::string(what) + " must be a sequence"));
    std::vector<const Node*> out;
    for (const Node* c : r.children) out.push_back(&c->Resolved());
    return out;
  }

  // ParseType sees only the text and cannot say where it stood, so its message is given the node's
  // position here. A name that is no built-in type passes as kNamed; whether such a model exists
  // is settled by Checker::CheckType once all files are read.
  base::Result<Type> TypeOf(const Node& n) const {
    ASSIGN_OR_RETURN(std::string text, Scalar(n, "a type"));
    base::Result<Type> t = ParseType(text);
    if (!t) return base::Fail(Err(n, t.error().Message()));
    return t;
  }

  base::Result<Area> Read(const Node& root);

 private:
  base::Result<Model> ReadModel(const Node& n);
  base::Result<Field> ReadField(const Node& n);
  base::Result<Operation> ReadOperation(const Node& n);
  base::Result<Param> ReadParam(const Node& n);
  base::Result<Response> ReadResponse(const Node& n);

  std::string file_;
};

base::Result<Field> FileReader::ReadField(const Node& n) {
  ASSIGN_OR_RETURN(auto m, Mapping(n, "a field", {"key", "type", "presence", "member"}));
  Field f;
  f.pos = Pos(n);
  // Testing with count before m["key"] matters throughout these readers: operator[] on an absent
  // key would insert a null pointer, and the dereference would follow it.
  if (!m.count("key") || !m.count("type")) return base::Fail(Err(n, "a field needs a key and a type"));
  ASSIGN_OR_RETURN(f.key, Scalar(*m["key"], "key"));
  ASSIGN_OR_RETURN(f.type, TypeOf(*m["type"]));
  // The derived name is set first and replaced only if the field has its own "member". That entry
  // is the way out when two keys give the same name.
  f.member = MemberName(f.key);
  TRY(ScalarIf(m, "member", f.member));
  // Without "presence" the field keeps the default of Field. "required" and "zero" both become
  // kRequired, so later code cannot tell them apart.
  if (m.count("presence")) {
    ASSIGN_OR_RETURN(std::string p, Scalar(*m["presence"], "presence"));
    if (p == "required" || p == "zero") {
      f.presence = Presence::kRequired;
    } else if (p == "omit") {
      f.presence = Presence::kOmit;
    } else if (p == "nullable") {
      f.presence = Presence::kNullable;
    } else {
      return base::Fail(Err(*m["presence"], "unknown presence " + Quoted(p)));
    }
  }
  return f;
}

base::Result<Model> FileReader::ReadModel(const Node& n) {
  ASSIGN_OR_RETURN(
      auto m, Mapping(n, "a model", {"name", "fields", "type", "enum", "union", "additionalProperties"}));
  Model model;
  model.pos = Pos(n);
  if (!m.count("name")) return base::Fail(Err(n, "a model needs a name"));
  ASSIGN_OR_RETURN(model.name, Scalar(*m["name"], "name"));
  // Each count is 0 or 1, so the sum is the number of kinds the model claims: fields together with
  // union gives 2, a bare name gives 0, and both are refused. The chain below relies on this,
  // since its last branch takes the model for a union without testing.
  int kinds = int(m.count("fields")) + int(m.count("type")) + int(m.count("enum")) + int(m.count("union"));
  if (kinds != 1) {
    return base::Fail(Err(n, "model " + model.name + " needs exactly one of fields, type, enum and union"));
  }
  if (m.count("fields")) {
    model.kind = Model::Kind::kRecord;
    ASSIGN_OR_RETURN(auto items, Sequence(*m["fields"], "fields"));
    for (const Node* item : items) {
      ASSIGN_OR_RETURN(Field f, ReadField(*item));
      model.fields.push_back(std::move(f));
    }
    // Left unset when the key is absent; CheckModel tests for that before it looks at the type.
    if (m.count("additionalProperties")) {
      ASSIGN_OR_RETURN(model.additional, TypeOf(*m["additionalProperties"]));
    }
  } else if (m.count("additionalProperties")) {
    // additionalProperties is not among the counted kinds, so a model with type, enum or union
    // could still carry it. This branch must stand before those three to catch that.
    return base::Fail(Err(*m["additionalProperties"], "additionalProperties needs fields"));
  } else if (m.count("type")) {
    model.kind = Model::Kind::kAlias;
    ASSIGN_OR_RETURN(model.alias, TypeOf(*m["type"]));
  } else if (m.count("enum")) {
    // The service's values are not ours to fix: an enumeration is open text.
    model.kind = Model::Kind::kEnum;
    ASSIGN_OR_RETURN(auto values, Sequence(*m["enum"], "enum"));
    // The key must still be present with an empty sequence, as in "enum: []", because its presence
    // is what selects the kind.
    if (!values.empty()) return base::Fail(Err(*m["enum"], "enumerations carry no values"));
  } else {
    model.kind = Model::Kind::kUnion;
    ASSIGN_OR_RETURN(auto u, Mapping(*m["union"], "a union", {"base", "discriminator", "variants"}));
    if (!u.count("base") || !u.count("discriminator") || !u.count("variants")) {
      return base::Fail(Err(*m["union"], "a union needs base, discriminator and variants"));
    }
    ASSIGN_OR_RETURN(auto bases, Sequence(*u["base"], "base"));
    for (const Node* b : bases) {
      ASSIGN_OR_RETURN(auto bm, Mapping(*b, "a base field", {"key", "member"}));
      if (!bm.count("key")) return base::Fail(Err(*b, "a base field needs a key"));
      UnionBase base;
      ASSIGN_OR_RETURN(base.key, Scalar(*bm["key"], "key"));
      base.member = MemberName(base.key);
      TRY(ScalarIf(bm, "member", base.member));
      model.base.push_back(std::move(base));
    }
    ASSIGN_OR_RETURN(model.discriminator, Scalar(*u["discriminator"], "discriminator"));
    // Variants do not go through Mapping, because their keys are the service's discriminator
    // values and no fixed list of allowed keys could name them. Pairs are kept in file order, and
    // two values may lead to the same variant. That the variants exist and are records is checked
    // in CheckModel.
    const Node& vars = *u["variants"];
    if (!vars.IsMapping()) return base::Fail(Err(vars, "variants must be a mapping"));
    for (size_t i = 0; i + 1 < vars.children.size(); i += 2) {
      ASSIGN_OR_RETURN(std::string value, Scalar(*vars.children[i], "a discriminator value"));
      ASSIGN_OR_RETURN(std::string variant, Scalar(*vars.children[i + 1], "a variant"));
      model.variants.emplace_back(std::move(value), std::move(variant));
    }
  }
  return model;
}

base::Result<Param> FileReader::ReadParam(const Node& n) {
  ASSIGN_OR_RETURN(auto m, Mapping(n, "a parameter", {"name", "type", "in", "style", "member"}));
  Param p;
  p.pos = Pos(n);
  if (!m.count("name") || !m.count("type")) return base::Fail(Err(n, "a parameter needs a name and a type"));
  ASSIGN_OR_RETURN(p.name, Scalar(*m["name"], "name"));
  ASSIGN_OR_RETURN(p.type, TypeOf(*m["type"]));
  p.member = MemberName(p.name);
  TRY(ScalarIf(m, "member", p.member));
  // "query" is accepted but assigns nothing, so this relies on Param starting out as a query
  // parameter. The same holds below for "form" and the style. A new default in Param would need
  // both branches changed.
  if (m.count("in")) {
    ASSIGN_OR_RETURN(std::string in, Scalar(*m["in"], "in"));
    if (in == "header") {
      p.in = Param::In::kHeader;
    } else if (in != "query") {
      return base::Fail(Err(*m["in"], "a parameter is in query or header, not " + Quoted(in)));
    }
  }
  if (m.count("style")) {
    ASSIGN_OR_RETURN(std::string style, Scalar(*m["style"], "style"));
    if (style == "deepObject") {
      p.style = Param::Style::kDeepObject;
    } else if (style != "form") {
      return base::Fail(Err(*m["style"], "unknown style " + Quoted(style)));
    }
  }
  return p;
}

base::Result<Response> FileReader::ReadResponse(const Node& n) {
  ASSIGN_OR_RETURN(auto m, Mapping(n, "a response", {"status", "type", "media", "yaml", "field"}));
  Response r;
  r.pos = Pos(n);
  if (!m.count("status") || !m.count("type"))
    return base::Fail(Err(n, "a response needs a status and a type"));
  ASSIGN_OR_RETURN(std::string status, Scalar(*m["status"], "status"));
  // from_chars stops at the first character that is no digit, hence the test that it reached the
  // end: "200x" parses as 200 but stops one short and is refused. A number too large for the
  // status sets ec, and "20" or "-5" fails the range.
  auto [end, ec] = std::from_chars(status.data(), status.data() + status.size(), r.status);
  if (ec != std::errc() || end != status.data() + status.size() || r.status < 100 || r.status > 599) {
    return base::Fail(Err(*m["status"], "a status is a code from 100 to 599, not " + Quoted(status)));
  }
  ASSIGN_OR_RETURN(std::string type, Scalar(*m["type"], "type"));
  // An inline answer names no type, so r.type stays at its default and CheckOperation skips the
  // type check for it.
  if (type == "inline") {
    r.is_inline = true;
  } else {
    ASSIGN_OR_RETURN(r.type, TypeOf(*m["type"]));
  }
  TRY(ScalarIf(m, "media", r.media));
  if (m.count("yaml")) {
    ASSIGN_OR_RETURN(std::string y, Scalar(*m["yaml"], "yaml"));
    // The text is compared exactly, so other YAML spellings such as "True" or "yes" are refused
    // instead of being read as false.
    if (y != "true" && y != "false") return base::Fail(Err(*m["yaml"], "yaml is true or false"));
    r.yaml = y == "true";
  }
  // If absent, the field stays empty, which tells CheckOperation to derive a name from status and
  // media type.
  TRY(ScalarIf(m, "field", r.field));
  return r;
}

// The path parameters in path order; "{name}" must fill a whole segment.
base::Result<std::vector<PathParam>> PathParams(std::string_view path) {
  std::vector<PathParam> out;
  // Besides refusing relative paths, this guarantees that a "{" found below is at index 1 or
  // later, so path[i - 1] stays inside the string.
  if (path.empty() || path.front() != '/') return base::Fail(base::NewError("a path begins with \"/\""));
  size_t i = 0;
  while ((i = path.find('{', i)) != std::string_view::npos) {
    size_t close = path.find('}', i);
    if (close == std::string_view::npos) return base::Fail(base::NewError("unclosed \"{\" in the path"));
    // In "/users/{id}/posts" the braces have "/" on both sides and pass. In "/files/{name}.json"
    // the character after "}" is ".", so the path is refused.
    bool whole = path[i - 1] == '/' && (close + 1 == path.size() || path[close + 1] == '/');
    if (!whole) return base::Fail(base::NewError("a path parameter fills a whole segment"));
    std::string name(path.substr(i + 1, close - i - 1));
    if (name.empty()) return base::Fail(base::NewError("a path parameter needs a name"));
    // The type is only a default here; ReadOperation replaces it when pathParams names the
    // parameter.
    out.push_back({name, Type{}});
    i = close + 1;
  }
  return out;
}

base::Result<Operation> FileReader::ReadOperation(const Node& n) {
  ASSIGN_OR_RETURN(auto m, Mapping(n, "an operation",
                                   {"name", "method", "path", "pathParams", "params", "body", "responses"}));
  Operation op;
  op.pos = Pos(n);
  // Checking the four keys up front lets the code below dereference them without further tests.
  for (const char* key : {"name", "method", "path", "responses"}) {
    if (!m.count(key)) return base::Fail(Err(n, "an operation needs name, method, path and responses"));
  }
  ASSIGN_OR_RETURN(op.name, Scalar(*m["name"], "name"));
  ASSIGN_OR_RETURN(op.method, Scalar(*m["method"], "method"));
  // The match is case-sensitive: "get" is refused.
  static const std::set<std::string> kMethods = {"GET", "POST", "PUT", "PATCH", "DELETE"};
  if (!kMethods.count(op.method)) return base::Fail(Err(*m["method"], "unknown method " + Quoted(op.method)));
  ASSIGN_OR_RETURN(op.path, Scalar(*m["path"], "path"));
  base::Result<std::vector<PathParam>> pp = PathParams(op.path);
  // PathParams reports errors without a position, so the position of the path node is added here.
  if (!pp) return base::Fail(Err(*m["path"], pp.error().Message()));
  op.path_params = std::move(*pp);
  if (m.count("pathParams")) {
    const Node& types = *m["pathParams"];
    if (!types.IsMapping()) return base::Fail(Err(types, "pathParams must be a mapping"));
    for (size_t i = 0; i + 1 < types.children.size(); i += 2) {
      ASSIGN_OR_RETURN(std::string name, Scalar(*types.children[i], "a path parameter"));
      // The path decides which parameters exist and in what order; pathParams can only give types
      // to them. It may leave some out, but a name that is not in the path is an error.
      auto it = std::find_if(op.path_params.begin(), op.path_params.end(),
                             [&](const PathParam& p) { return p.name == name; });
      if (it == op.path_params.end()) {
        return base::Fail(Err(*types.children[i], "no path parameter " + Quoted(name) + " in " + op.path));
      }
      ASSIGN_OR_RETURN(it->type, TypeOf(*types.children[i + 1]));
      using K = Type::Kind;
      // The kind is tested as written, without following aliases, since models of other files may
      // not have been read yet. A model that is an alias of string is therefore refused here.
      if (it->type.kind != K::kString && it->type.kind != K::kInteger && it->type.kind != K::kUuid) {
        return base::Fail(Err(*types.children[i + 1], "a path parameter is a string, integer or uuid"));
      }
    }
  }
  if (m.count("params")) {
    ASSIGN_OR_RETURN(auto items, Sequence(*m["params"], "params"));
    for (const Node* item : items) {
      ASSIGN_OR_RETURN(Param p, ReadParam(*item));
      op.params.push_back(std::move(p));
    }
  }
  if (m.count("body")) {
    ASSIGN_OR_RETURN(std::string body, Scalar(*m["body"], "body"));
    // "raw" is taken as a keyword before type parsing, so it never reaches ParseType. With no
    // "body" key, body_kind keeps its default.
    if (body == "raw") {
      op.body_kind = Operation::BodyKind::kRaw;
    } else {
      op.body_kind = Operation::BodyKind::kJson;
      ASSIGN_OR_RETURN(op.body, TypeOf(*m["body"]));
    }
  }
  ASSIGN_OR_RETURN(auto responses, Sequence(*m["responses"], "responses"));
  for (const Node* item : responses) {
    ASSIGN_OR_RETURN(Response r, ReadResponse(*item));
    op.responses.push_back(std::move(r));
  }
  return op;
}

base::Result<Area> FileReader::Read(const Node& root) {
  ASSIGN_OR_RETURN(auto m, Mapping(root, "a description file", {"area", "models", "operations"}));
  Area area;
  area.file = file_;
  if (!m.count("area")) return base::Fail(Err(root, "a description file names its area"));
  ASSIGN_OR_RETURN(area.name, Scalar(*m["area"], "area"));
  // The name in the file has to agree with the file's own name: "api/_users.yaml" must say "area:
  // users". A renamed file thus fails until its area entry is changed as well.
  if (area.name != AreaName(file_)) {
    return base::Fail(Err(*m["area"], "the area of " + file_ + " is " + Quoted(AreaName(file_))));
  }
  if (m.count("models")) {
    ASSIGN_OR_RETURN(auto items, Sequence(*m["models"], "models"));
    for (const Node* item : items) {
      ASSIGN_OR_RETURN(Model model, ReadModel(*item));
      area.models.push_back(std::move(model));
    }
  }
  if (m.count("operations")) {
    ASSIGN_OR_RETURN(auto items, Sequence(*m["operations"], "operations"));
    for (const Node* item : items) {
      ASSIGN_OR_RETURN(Operation op, ReadOperation(*item));
      area.operations.push_back(std::move(op));
    }
  }
  return area;
}

// --- checks across files ---

class Checker {
 public:
  explicit Checker(Description& d) : d_(d) {}
  base::Status Run();

 private:
  base::Error Err(const Position& pos, std::string_view message) const {
    return base::NewError(pos.String() + ": " + std::string(message));
  }
  base::Status CheckType(const Type& t, const Position& pos) const;
  const Type& Resolve(const Type& t) const;
  bool IsStringLike(const Type& t) const;
  base::Status CheckModel(const Model& m) const;
  base::Status CheckOperation(Operation& op) const;

  // Not const, because CheckOperation writes derived field names into the responses.
  Description& d_;
};

// Follows named aliases to the first type that is something else: a built-in or generic type, a
// model of another kind, or an unknown name. Only the outermost type is followed, so the element
// of a list needs its own call. The bound is needed because an operation may be checked before a
// later area's aliases are, and a cycle among those would otherwise never end.
const Type& Checker::Resolve(const Type& t) const {
  const Type* cur = &t;
  for (int guard = 0; cur->kind == Type::Kind::kNamed && guard < 64; ++guard) {
    const Model* m = d_.FindModel(cur->name);
    if (!m || m->kind != Model::Kind::kAlias) break;
    cur = &m->alias;
  }
  return *cur;
}

// True for string, for an enumeration, and for aliases of either. Enumerations count because they
// are open text and travel as strings.
bool Checker::IsStringLike(const Type& t) const {
  const Type& r = Resolve(t);
  if (r.kind == Type::Kind::kString) return true;
  if (r.kind != Type::Kind::kNamed) return false;
  const Model* m = d_.FindModel(r.name);
  return m && m->kind == Model::Kind::kEnum;
}

base::Status Checker::CheckType(const Type& t, const Position& pos) const {
  if (t.kind == Type::Kind::kNamed && !d_.FindModel(t.name)) {
    return base::Fail(Err(pos, "unknown type " + Quoted(t.name)));
  }
  // Element types are checked as well, so the unknown name in "list<map<Foo>>" is found. The
  // position reported is that of the owning field, parameter or model. ParseType's depth limit
  // bounds the recursion.
  for (const Type& a : t.args) TRY(CheckType(a, pos));
  return base::Ok();
}

base::Status Checker::CheckModel(const Model& m) const {
  switch (m.kind) {
    case Model::Kind::kRecord: {
      // Two sets are needed because different keys can give one member: "a_b" and "a-b" are
      // distinct keys, yet MemberName turns both into "AB". Giving one of them an explicit
      // "member" resolves the clash.
      std::set<std::string> keys, members;
      for (const Field& f : m.fields) {
        TRY(CheckType(f.type, f.pos));
        if (!keys.insert(f.key).second)
          return base::Fail(Err(f.pos, "key " + Quoted(f.key) + " written twice"));
        if (!members.insert(f.member).second) {
          return base::Fail(Err(f.pos, "member " + f.member + " named twice in " + m.name));
        }
      }
      if (m.additional) TRY(CheckType(*m.additional, m.pos));
      return base::Ok();
    }
    case Model::Kind::kAlias: {
      TRY(CheckType(m.alias, m.pos));
      // A chain of aliases must end somewhere.
      const Type* cur = &m.alias;
      for (int guard = 0; cur->kind == Type::Kind::kNamed; ++guard) {
        const Model* next = d_.FindModel(cur->name);
        if (next->kind != Model::Kind::kAlias) break;
        if (guard > 32) return base::Fail(Err(m.pos, "alias " + m.name + " refers to itself"));
        cur = &next->alias;
      }
      return base::Ok();
    }
    case Model::Kind::kEnum:
      return base::Ok();
    case Model::Kind::kUnion: {
      bool found = false;
      // The discriminator is matched against the keys of the base fields, not against their member
      // names.
      for (const UnionBase& b : m.base) found = found || b.key == m.discriminator;
      if (!found) return base::Fail(Err(m.pos, "the discriminator of " + m.name + " must be a base field"));
      if (m.variants.empty()) return base::Fail(Err(m.pos, "union " + m.name + " needs variants"));
      for (const auto& [value, variant] : m.variants) {
        // The lookup does not follow aliases, so a variant must name the record itself; an alias
        // of a record is refused.
        const Model* v = d_.FindModel(variant);
        if (!v) return base::Fail(Err(m.pos, "unknown variant " + Quoted(variant)));
        if (v->kind != Model::Kind::kRecord)
          return base::Fail(Err(m.pos, "variant " + variant + " must be a record"));
      }
      return base::Ok();
    }
  }
  return base::Ok();
}

// The typed answer's field for a second media type: "application/v2+json"
// gives "Applicationv2JSON": "/" joins, ".", "-", "_" and "+" start a capital.
std::string MediaFieldName(std::string_view media) {
  // The plain JSON type gets the short name, so an answer that spells it out is named like one
  // that gives no media type.
  if (media == "application/json") return "JSON";
  std::string out;
  bool upper = true;
  for (char c : media) {
    // Skipped without setting `upper`, which is why the "v" in "Applicationv2JSON" stays small.
    if (c == '/') continue;
    if (c == '.' || c == '-' || c == '_' || c == '+') {
      upper = true;
      continue;
    }
    out += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  if (out.size() >= 4 && out.compare(out.size() - 4, 4, "Json") == 0) out.replace(out.size() - 4, 4, "JSON");
  return out;
}

// Checks one operation and completes it: op is not const because empty response fields receive
// their names here.
base::Status Checker::CheckOperation(Operation& op) const {
  std::set<std::string> names;
  // A path such as "/a/{id}/b/{id}" is refused. ReadOperation gives a type only to the first
  // parameter of a name, so the second would have kept the default.
  for (const PathParam& p : op.path_params) {
    if (!names.insert(p.name).second)
      return base::Fail(Err(op.pos, "path parameter " + p.name + " named twice"));
  }
  std::set<std::string> members;
  for (const Param& p : op.params) {
    TRY(CheckType(p.type, p.pos));
    if (!members.insert(p.member).second)
      return base::Fail(Err(p.pos, "parameter member " + p.member + " named twice"));
    // IsStringLike resolves aliases itself, but the tests for map, list and the other kinds need
    // the resolved type. Without it, an alias of list<string> would be refused.
    const Type& r = Resolve(p.type);
    using K = Type::Kind;
    if (p.in == Param::In::kHeader) {
      if (!IsStringLike(p.type)) return base::Fail(Err(p.pos, "a header parameter is a string"));
      // kForm here means that no other style was asked for; of the styles ReadParam accepts, only
      // deepObject fails this test.
      if (p.style != Param::Style::kForm)
        return base::Fail(Err(p.pos, "a header parameter has the simple style"));
    } else if (p.style == Param::Style::kDeepObject) {
      if (r.kind != K::kMap || !IsStringLike(r.Elem())) {
        return base::Fail(Err(p.pos, "a deepObject parameter is a map of strings"));
      }
    } else {
      // Kinds outside this list are refused, number, uuid and optional among them. A list must
      // hold string-like elements, so list<integer> fails as well.
      bool scalar =
          IsStringLike(p.type) || r.kind == K::kInteger || r.kind == K::kBoolean || r.kind == K::kTime;
      bool list = r.kind == K::kList && IsStringLike(r.Elem());
      if (!scalar && !list) {
        return base::Fail(
            Err(p.pos, "a query parameter is a string, integer, boolean, time or list of strings"));
      }
    }
  }
  if (op.body_kind == Operation::BodyKind::kJson) TRY(CheckType(op.body, op.pos));
  // Fields go by status, JSON before YAML within one status; the parser
  // tests every YAML answer after the JSON ones.
  int last = 0;
  bool last_yaml = false;
  std::set<std::string> fields;
  for (size_t i = 0; i < op.responses.size(); ++i) {
    Response& r = op.responses[i];
    if (!r.is_inline) TRY(CheckType(r.type, r.pos));
    // For example 200 JSON, 200 YAML, 404 JSON passes. 200 YAML followed by 200 JSON fails on the
    // second half of the test, and 404 before 200 on the first.
    if (r.status < last || (r.status == last && last_yaml && !r.yaml)) {
      return base::Fail(Err(r.pos, "answers go in ascending order of status, JSON before YAML"));
    }
    last = r.status;
    last_yaml = r.yaml;
    int same = 0;
    // Counts the JSON answers of this status, this one included, over the whole list and not just
    // those already seen. When there are two, the first is thus held to naming its media type just
    // like the second.
    for (const Response& o : op.responses) same += o.status == r.status && !o.yaml ? 1 : 0;
    if (!r.yaml && same > 1 && !r.media) {
      return base::Fail(Err(r.pos, "two JSON answers of one status compare their media types exactly"));
    }
    if (r.yaml && r.media) return base::Fail(Err(r.pos, "a YAML answer has no media type"));
    if (r.field.empty()) {
      std::string code = std::to_string(r.status);
      // Status 200 gives "JSON200" or "YAML200", and with media "application/v2+json" it gives
      // "Applicationv2JSON200". A name set in the file is kept, but it joins the same clash test
      // below.
      r.field = r.yaml ? "YAML" + code : (r.media ? MediaFieldName(*r.media) : "JSON") + code;
    }
    if (!fields.insert(r.field).second)
      return base::Fail(Err(r.pos, "answer field " + r.field + " named twice"));
  }
  return base::Ok();
}

base::Status Checker::Run() {
  // Kept outside the area loop, so operation names are unique over the whole description and not
  // just within an area.
  std::set<std::string> ops;
  for (Area& area : d_.areas) {
    for (const Model& m : area.models) TRY(CheckModel(m));
    for (Operation& op : area.operations) {
      if (!ops.insert(op.name).second)
        return base::Fail(Err(op.pos, "operation " + op.name + " declared twice"));
      // The operation claims these two names for itself: with an operation GetUser, no area may
      // hold a model called GetUserResponse or GetUserParams.
      if (d_.FindModel(op.name + "Response") || d_.FindModel(op.name + "Params")) {
        return base::Fail(Err(op.pos, "a model takes a name that operation " + op.name + " needs"));
      }
      TRY(CheckOperation(op));
    }
  }
  return base::Ok();
}

bool IsIdentifier(std::string_view s) {
  // The empty test comes first because s[0] is read next. The casts are needed because the ctype
  // functions are undefined for negative char values, which bytes above 127 can be.
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

}  // namespace

std::string Position::String() const {
  return file + ":" + std::to_string(line) + ":" + std::to_string(column);
}

// Writes the notation that ParseType reads, so a parsed type comes back as the text it was parsed
// from.
std::string Type::String() const {
  switch (kind) {
    case Kind::kString:
      return "string";
    case Kind::kInteger:
      return "integer";
    case Kind::kNumber:
      return "number";
    case Kind::kBoolean:
      return "boolean";
    case Kind::kTime:
      return "time";
    case Kind::kUuid:
      return "uuid";
    case Kind::kAny:
      return "any";
    case Kind::kNamed:
      return name;
    case Kind::kList:
      return "list<" + Elem().String() + ">";
    case Kind::kMap:
      return "map<" + Elem().String() + ">";
    case Kind::kOptional:
      return "optional<" + Elem().String() + ">";
  }
  return "";
}

// Gives null for an unknown name, which callers use as the test for existence. The pointer leads
// into `areas` and lasts only as long as its elements stay in place.
const Model* Description::FindModel(const std::string& name) const {
  auto it = index.find(name);
  return it == index.end() ? nullptr : it->second.first;
}

const Area* Description::AreaOf(const std::string& model) const {
  auto it = index.find(model);
  return it == index.end() ? nullptr : it->second.second;
}

// Must be run again after models or areas are added or moved, because the index keeps their
// addresses. emplace keeps the first of two equal names; LoadDescription refuses duplicates before
// calling this.
void Description::Reindex() {
  index.clear();
  for (const Area& a : areas) {
    for (const Model& m : a.models) index.emplace(m.name, std::make_pair(&m, &a));
  }
}

// Recursive descent with one cursor shared by all levels. For "list<map<any>>" the calls read
// "list<", "map<" and "any", then the two outer ones each take one ">" on the way back, leaving
// the cursor at 14, the length of the text. Spaces are not skipped, so "list< any>" is malformed.
base::Result<Type> ParseType(std::string_view text) {
  struct Parser {
    std::string_view s;
    size_t i = 0;
    base::Result<Type> Parse(int depth) {
      // The outermost type has depth 0, so at most 16 generics can be wrapped around an innermost
      // type. This keeps long input from exhausting the stack.
      if (depth > 16) return base::Fail(base::NewError("type nested too deeply"));
      size_t start = i;
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
      std::string word(s.substr(start, i - start));
      if (word.empty()) return base::Fail(base::NewError("malformed type " + Quoted(s)));
      static const std::map<std::string, Type::Kind> kScalars = {
          {"string", Type::Kind::kString}, {"integer", Type::Kind::kInteger},
          {"number", Type::Kind::kNumber}, {"boolean", Type::Kind::kBoolean},
          {"time", Type::Kind::kTime},     {"uuid", Type::Kind::kUuid},
          {"any", Type::Kind::kAny}};
      static const std::map<std::string, Type::Kind> kGenerics = {
          {"list", Type::Kind::kList}, {"map", Type::Kind::kMap}, {"optional", Type::Kind::kOptional}};
      Type t;
      if (auto g = kGenerics.find(word); g != kGenerics.end() && i < s.size() && s[i] == '<') {
        ++i;
        t.kind = g->second;
        ASSIGN_OR_RETURN(Type elem, Parse(depth + 1));
        t.args.push_back(std::move(elem));
        if (i >= s.size() || s[i] != '>') return base::Fail(base::NewError("malformed type " + Quoted(s)));
        ++i;
      } else if (auto sc = kScalars.find(word); sc != kScalars.end()) {
        // Built-in words are tried before model names. A "<" after one is left unread, and the
        // caller then fails on it, as in "string<any>".
        t.kind = sc->second;
      } else if (kGenerics.count(word)) {
        return base::Fail(base::NewError(word + " needs an element type in " + Quoted(s)));
      } else {
        t.kind = Type::Kind::kNamed;
        t.name = word;
      }
      return t;
    }
  };
  Parser p{text};
  ASSIGN_OR_RETURN(Type t, p.Parse(0));
  // Parse stops after one complete type, so leftovers such as the last character of "list<any>>"
  // are noticed only here.
  if (p.i != text.size()) return base::Fail(base::NewError("malformed type " + Quoted(text)));
  return t;
}

// Only the first letter of a piece is changed: "created_at" gives "CreatedAt" and "userID" gives
// "UserID". Separators at the start or in a row add nothing, so "$ref" gives "Ref".
std::string MemberName(std::string_view key) {
  std::string out;
  bool upper = true;
  for (char c : key) {
    if (c == '_' || c == '-' || c == '.' || c == '$' || c == ' ') {
      upper = true;
      continue;
    }
    out += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

std::string AreaName(std::string_view path) {
  size_t slash = path.find_last_of('/');
  std::string_view stem = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Only the last extension is cut off: "api/_users.v1.yaml" gives "users.v1".
  if (size_t dot = stem.rfind('.'); dot != std::string_view::npos) stem = stem.substr(0, dot);
  while (!stem.empty() && stem.front() == '_') stem.remove_prefix(1);
  return std::string(stem);
}

base::Result<Description> LoadDescription(const std::vector<SourceFile>& files) {
  Description d;
  for (const SourceFile& f : files) {
    base::yaml::Options options;
    // Mapping would let the second of two equal keys silently replace the first, and the loop over
    // union variants would keep both, so repeated keys are refused while parsing.
    options.duplicate_keys = base::yaml::DuplicateKeys::kError;
    base::Result<std::vector<base::yaml::Document>> docs = base::yaml::ReadAll(f.text, options);
    if (!docs) return base::Fail(base::Errorf("%s: %w", f.path, docs.error()));
    // Exactly one document is needed for the [0] below, and further documents would otherwise be
    // dropped without a word.
    if (docs->size() != 1)
      return base::Fail(base::NewError(f.path + ": a description file holds one document"));
    FileReader reader(f.path);
    ASSIGN_OR_RETURN(Area area, reader.Read((*docs)[0].Root()));
    d.areas.push_back(std::move(area));
  }
  // Identifiers and unique model names are settled before the index is built, since the index can
  // hold just one model per name. Repeated operation names are left to Checker::Run.
  std::set<std::string> names;
  for (const Area& a : d.areas) {
    for (const Model& m : a.models) {
      if (!IsIdentifier(m.name))
        return base::Fail(base::NewError(m.pos.String() + ": a model name is an identifier"));
      if (!names.insert(m.name).second) {
        return base::Fail(base::NewError(m.pos.String() + ": model " + m.name + " declared twice"));
      }
    }
    for (const Operation& op : a.operations) {
      if (!IsIdentifier(op.name)) {
        return base::Fail(base::NewError(op.pos.String() + ": an operation name is an identifier"));
      }
    }
  }
  // Has to come after the last push_back into d.areas, which could move the elements the index
  // points to, and before the Checker, which finds no model without it.
  d.Reindex();
  Checker checker(d);
  TRY(checker.Run());
  return d;
}

}  // namespace apigen
