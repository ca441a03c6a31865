// The node tree of one YAML document, as the reader builds it.
//
// Nodes live in an arena owned by their Document; a Node reference stays valid
// as long as some copy of the Document does. An alias is kept as a node of
// kind kAlias that points at the anchored node: expansion happens only when a
// tree is converted, and is bounded there.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace base::yaml {

// The two rule sets of the readers: the YAML 1.1 words (yes/no/on/off/y/n are
// booleans, non-text keys become the text of their value, duplicate keys: the
// last wins), or the core schema (true/false/null and numbers only, keys keep
// their source text, duplicate keys are an error). Both keep integers and
// floats apart. Error lines follow the reader of each rule set.
enum class Rules { kYaml11, kCore };

enum class DuplicateKeys {
  kByRules,  // an error under kCore, the last wins under kYaml11
  kError,    // "mapping key "x" already defined at line N"
  kLastWins,
};

// Nesting deeper than this is refused, when reading and when converting.
inline constexpr int kDefaultMaxDepth = 1000;

struct Options {
  Rules rules = Rules::kCore;
  DuplicateKeys duplicate_keys = DuplicateKeys::kByRules;
  int max_depth = kDefaultMaxDepth;

  bool DuplicatesAreErrors() const {
    return duplicate_keys == DuplicateKeys::kError ||
           (duplicate_keys == DuplicateKeys::kByRules && rules == Rules::kCore);
  }
};

// Line and column, counted from 1; column counts characters.
struct Mark {
  int line = 0;
  int column = 0;
};

enum class NodeKind : uint8_t { kScalar, kSequence, kMapping, kAlias };

enum class ScalarStyle : uint8_t { kPlain, kSingleQuoted, kDoubleQuoted, kLiteral, kFolded };

struct Node {
  NodeKind kind = NodeKind::kScalar;
  ScalarStyle style = ScalarStyle::kPlain;  // scalars only
  bool flow = false;                        // collections written in flow style
  Mark mark;
  // The explicit tag as the parser expands it ("tag:yaml.org,2002:str" for
  // !!str, "!" for the non-specific tag), empty when none was written.
  std::string_view tag;
  std::string_view anchor;
  // Scalar text; for an alias, the anchor name.
  std::string_view value;
  // Sequence items, or mapping keys and values alternating.
  std::span<const Node* const> children;
  // For an alias: the anchored node.
  const Node* target = nullptr;

  bool IsScalar() const { return kind == NodeKind::kScalar; }
  bool IsMapping() const { return kind == NodeKind::kMapping; }
  bool IsSequence() const { return kind == NodeKind::kSequence; }
  bool IsAlias() const { return kind == NodeKind::kAlias; }

  // The tag in its short form: "!!str" for the standard tags, others as they are.
  std::string ShortTag() const;
  // The node itself, or the node that an alias names.
  const Node& Resolved() const { return kind == NodeKind::kAlias && target ? *target : *this; }
};

class Document {
 public:
  struct Storage;

  Document(std::shared_ptr<const Storage> storage, const Node* root)
      : storage_(std::move(storage)), root_(root) {}

  const Node& Root() const { return *root_; }

 private:
  std::shared_ptr<const Storage> storage_;
  const Node* root_;
};

// "tag:yaml.org,2002:int" -> "!!int"; other tags unchanged.
std::string ShortTag(std::string_view tag);

}  // namespace base::yaml
