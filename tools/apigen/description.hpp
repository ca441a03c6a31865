// The API description as the generator holds it once it has been read and
// checked: areas with their models and operations, every type resolved.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace apigen {

// Where something was written, for messages ("api/apps.yaml:12:9").
struct Position {
  std::string file;
  int line = 0;
  int column = 0;

  std::string String() const;
};

// A type expression: string, integer, number, boolean, time, uuid, any, a
// model name, list<T>, map<T> (object of string to T) or optional<T> (an
// element that may itself be null).
struct Type {
  enum class Kind {
    kString,
    kInteger,
    kNumber,
    kBoolean,
    kTime,
    kUuid,
    kAny,
    kNamed,
    kList,
    kMap,
    kOptional
  };
  Kind kind = Kind::kString;
  std::string name;        // kNamed
  std::vector<Type> args;  // kList, kMap, kOptional: the element type

  const Type& Elem() const { return args.front(); }
  std::string String() const;
};

enum class Presence {
  kRequired,  // always written; missing or null reads as the empty value
  kOmit,      // optional, left out when absent
  kNullable,  // optional, written as null when absent
};

struct Field {
  std::string key;
  std::string member;
  Type type;
  Presence presence = Presence::kRequired;
  Position pos;
};

struct UnionBase {
  std::string key;
  std::string member;
};

struct Model {
  enum class Kind { kRecord, kAlias, kEnum, kUnion };
  std::string name;
  Kind kind = Kind::kRecord;
  Position pos;
  // kRecord
  std::vector<Field> fields;
  // Every other key of the object is kept, by key, as a value of this type.
  std::optional<Type> additional;
  // kAlias
  Type alias;
  // kUnion
  std::vector<UnionBase> base;
  std::string discriminator;
  // Discriminator value and variant model, in the order written.
  std::vector<std::pair<std::string, std::string>> variants;
};

struct Param {
  enum class In { kQuery, kHeader };
  enum class Style { kForm, kDeepObject };
  std::string name;
  std::string member;
  Type type;
  In in = In::kQuery;
  Style style = Style::kForm;
  Position pos;
};

struct PathParam {
  std::string name;
  Type type;  // string, integer or uuid
};

struct Response {
  int status = 0;
  // kNamed "inline" is not a model: an inline one-of answer.
  Type type;
  bool is_inline = false;
  // Compared exactly with the whole content type instead of looking for "json".
  std::optional<std::string> media;
  bool yaml = false;
  // The typed answer's field (JSON200, Applicationv2JSON200, YAML200).
  std::string field;
  Position pos;
};

struct Operation {
  enum class BodyKind { kNone, kRaw, kJson };
  std::string name;
  std::string method;
  std::string path;
  std::vector<PathParam> path_params;  // in path order
  std::vector<Param> params;
  BodyKind body_kind = BodyKind::kNone;
  Type body;
  std::vector<Response> responses;
  Position pos;

  bool HasParams() const { return !params.empty(); }
};

struct Area {
  std::string name;
  std::string file;  // as given on the command line, for the banner
  std::vector<Model> models;
  std::vector<Operation> operations;
};

struct Description {
  std::vector<Area> areas;  // in file-name order

  // Every model by name, and the area that declares it.
  const Model* FindModel(const std::string& name) const;
  const Area* AreaOf(const std::string& model) const;

  std::map<std::string, std::pair<const Model*, const Area*>> index;
  void Reindex();
};

}  // namespace apigen
