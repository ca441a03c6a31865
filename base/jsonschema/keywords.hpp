// The keyword objects of the compiled form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/jsonschema/name_index.hpp"
#include "base/jsonschema/node.hpp"

namespace base::jsonschema::internal {

class Pattern;

using NodeList = std::vector<const SchemaNode*>;
using NamedNodes = std::vector<std::pair<std::string, const SchemaNode*>>;

// ---- any instance type

class TypeKeyword final : public Keyword {
 public:
  TypeKeyword(const SchemaNode* owner, uint8_t mask, std::vector<std::string> names)
      : Keyword(owner, "type"), mask_(mask), names_(std::move(names)) {}
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;

 private:
  uint8_t mask_;
  std::vector<std::string> names_;
};

class EnumKeyword final : public Keyword {
 public:
  EnumKeyword(const SchemaNode* owner, std::vector<json> values);
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;

 private:
  std::vector<json> values_;
  std::string shown_;  // the values that a message lists
};

class ConstKeyword final : public Keyword {
 public:
  ConstKeyword(const SchemaNode* owner, json value);
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;

 private:
  json value_;
};

// "$ref", and "$dynamicRef" / "$recursiveRef" when they cannot be dynamic.
class RefKeyword final : public Keyword {
 public:
  RefKeyword(const SchemaNode* owner, std::string name, const SchemaNode* target)
      : Keyword(owner, std::move(name)), target_(target) {}
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;
  const SchemaNode* target() const { return target_; }

 private:
  const SchemaNode* target_;
};

// "$dynamicRef" to a "$dynamicAnchor": the outermost resource of the dynamic
// scope that has the anchor wins over the static target.
class DynamicRefKeyword final : public Keyword {
 public:
  DynamicRefKeyword(const SchemaNode* owner, const SchemaNode* target, std::string anchor)
      : Keyword(owner, "$dynamicRef"), target_(target), anchor_(std::move(anchor)) {}
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;

 private:
  const SchemaNode* target_;
  std::string anchor_;
};

// "$recursiveRef" whose target has "$recursiveAnchor": true.
class RecursiveRefKeyword final : public Keyword {
 public:
  RecursiveRefKeyword(const SchemaNode* owner, const SchemaNode* target)
      : Keyword(owner, "$recursiveRef"), target_(target) {}
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;

 private:
  const SchemaNode* target_;
};

class AllOfKeyword final : public Keyword {
 public:
  AllOfKeyword(const SchemaNode* owner, NodeList subs) : Keyword(owner, "allOf"), subs_(std::move(subs)) {}
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;

 private:
  NodeList subs_;
};

class AnyOfKeyword final : public Keyword {
 public:
  AnyOfKeyword(const SchemaNode* owner, NodeList subs) : Keyword(owner, "anyOf"), subs_(std::move(subs)) {}
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;

 private:
  NodeList subs_;
};

class OneOfKeyword final : public Keyword {
 public:
  OneOfKeyword(const SchemaNode* owner, NodeList subs) : Keyword(owner, "oneOf"), subs_(std::move(subs)) {}
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;

 private:
  NodeList subs_;
};

class NotKeyword final : public Keyword {
 public:
  NotKeyword(const SchemaNode* owner, const SchemaNode* sub) : Keyword(owner, "not"), sub_(sub) {}
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;

 private:
  const SchemaNode* sub_;
};

class IfKeyword final : public Keyword {
 public:
  IfKeyword(const SchemaNode* owner, const SchemaNode* if_node, const SchemaNode* then_node,
            const SchemaNode* else_node)
      : Keyword(owner, "if"), if_(if_node), then_(then_node), else_(else_node) {}
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;

 private:
  const SchemaNode* if_;
  const SchemaNode* then_;
  const SchemaNode* else_;
};

// ---- objects

class DependentSchemasKeyword final : public Keyword {
 public:
  DependentSchemasKeyword(const SchemaNode* owner, std::string name, NamedNodes subs)
      : Keyword(owner, std::move(name)), subs_(std::move(subs)) {}
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;

 private:
  NamedNodes subs_;
};

class DependentRequiredKeyword final : public Keyword {
 public:
  DependentRequiredKeyword(const SchemaNode* owner, std::string name,
                           std::vector<std::pair<std::string, std::vector<std::string>>> deps)
      : Keyword(owner, std::move(name)), deps_(std::move(deps)) {}
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;

 private:
  std::vector<std::pair<std::string, std::vector<std::string>>> deps_;
};

struct PatternSchema {
  std::string source;
  std::shared_ptr<const Pattern> re;
  const SchemaNode* node = nullptr;
};

// "properties", "patternProperties" and "additionalProperties" together:
// one pass over the members serves all three.
class PropertyNamesKeyword;
class RequiredKeyword;

class PropertiesKeyword final : public Keyword {
 public:
  PropertiesKeyword(const SchemaNode* owner, NamedNodes properties, std::vector<PatternSchema> patterns,
                    const SchemaNode* additional);
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;
  // Takes over the check of "required" when every name is one of the
  // properties and the members are walked anyway; true when it did.
  bool FuseRequired(const RequiredKeyword* required);
  // Takes over "propertyNames".
  void FuseNames(const PropertyNamesKeyword* names);
  // Marks a bare `"additionalProperties": true`, which only annotates.
  void SetAllowsAny();
  // Marks `"additionalProperties": false`, whose node is built after this keyword.
  void SetRefusesOthers() { additional_refused_ = true; }

 private:
  // The member walk of the yes/no pass without annotations, which depends
  // only on what the keyword has.
  enum class Walk : uint8_t { kNone, kLookup, kPlain, kNames, kPatterns, kNamesPatterns };
  void ChooseWalk();
  bool EvalByLookup(const json& value, Context& ctx) const;
  template <bool kNames, bool kPatterns, bool kAnnotate>
  bool EvalFast(const json& value, Context& ctx, Annotations* ann) const;
  [[gnu::cold]] bool Failed(const json& value, Context& ctx, Annotations* ann, const json* member,
                            const SchemaNode* child) const;
  bool EvalCollecting(const json& value, Context& ctx, Annotations* ann, Errors* out) const;
  NamedNodes properties_;  // sorted by name, like the members of an object
  NameIndex index_;        // of properties_
  // Per property, what the member walks read: its node, and 1 when a fused "required" names it.
  struct Slot {
    const SchemaNode* node;
    uint32_t required;
  };
  std::vector<Slot> slots_;
  size_t required_count_ = 0;
  const SchemaNode* names_ = nullptr;  // "propertyNames", when fused in
  // The fused keywords: while collecting, the walk finds whether they fail
  // and only then do they run, to report their own errors.
  const PropertyNamesKeyword* names_keyword_ = nullptr;
  const RequiredKeyword* required_keyword_ = nullptr;
  std::vector<PatternSchema> patterns_;
  const SchemaNode* additional_;
  bool additional_refused_ = false;
  bool allows_any_ = false;
  Walk walk_ = Walk::kLookup;
};

class RequiredKeyword final : public Keyword {
 public:
  RequiredKeyword(const SchemaNode* owner, std::vector<std::string> names)
      : Keyword(owner, "required"), names_(std::move(names)) {}
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;
  const std::vector<std::string>& names() const { return names_; }
  // The yes/no answer: whether every name is one of `members`.
  bool Present(const json::object_t& members) const;

 private:
  std::vector<std::string> names_;
};

class PropertyNamesKeyword final : public Keyword {
 public:
  PropertyNamesKeyword(const SchemaNode* owner, const SchemaNode* sub)
      : Keyword(owner, "propertyNames"), sub_(sub) {}
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;
  const SchemaNode* sub() const { return sub_; }

 private:
  const SchemaNode* sub_;
};

class UnevaluatedPropertiesKeyword final : public Keyword {
 public:
  UnevaluatedPropertiesKeyword(const SchemaNode* owner, const SchemaNode* sub)
      : Keyword(owner, "unevaluatedProperties"), sub_(sub) {}
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;

 private:
  const SchemaNode* sub_;
};

// ---- arrays

// "prefixItems" with "items" (2020-12), or "items" with "additionalItems".
class ItemsKeyword final : public Keyword {
 public:
  ItemsKeyword(const SchemaNode* owner, NodeList prefix, std::string prefix_name, const SchemaNode* rest,
               std::string rest_name)
      : Keyword(owner, rest_name.empty() ? prefix_name : rest_name),
        prefix_(std::move(prefix)),
        prefix_name_(std::move(prefix_name)),
        rest_(rest),
        rest_name_(std::move(rest_name)) {}
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;

 private:
  NodeList prefix_;
  std::string prefix_name_;
  const SchemaNode* rest_;
  std::string rest_name_;
};

class ContainsKeyword final : public Keyword {
 public:
  ContainsKeyword(const SchemaNode* owner, const SchemaNode* sub, uint64_t min, std::optional<uint64_t> max,
                  bool annotates)
      : Keyword(owner, "contains"), sub_(sub), min_(min), max_(max), annotates_(annotates) {}
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;

 private:
  const SchemaNode* sub_;
  uint64_t min_;
  std::optional<uint64_t> max_;
  bool annotates_;
};

class UniqueItemsKeyword final : public Keyword {
 public:
  explicit UniqueItemsKeyword(const SchemaNode* owner) : Keyword(owner, "uniqueItems") {}
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;
};

class UnevaluatedItemsKeyword final : public Keyword {
 public:
  UnevaluatedItemsKeyword(const SchemaNode* owner, const SchemaNode* sub)
      : Keyword(owner, "unevaluatedItems"), sub_(sub) {}
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;

 private:
  const SchemaNode* sub_;
};

// ---- counts: minProperties, maxProperties, minItems, maxItems

enum class Counted { kProperties, kItems };

class CountKeyword final : public Keyword {
 public:
  CountKeyword(const SchemaNode* owner, std::string name, Counted what, bool is_min, uint64_t limit)
      : Keyword(owner, std::move(name)), what_(what), is_min_(is_min), limit_(limit) {}
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;

 private:
  Counted what_;
  bool is_min_;
  uint64_t limit_;
};

// ---- strings

// "minLength", "maxLength" and "pattern" together: one call per string.
class StringKeyword final : public Keyword {
 public:
  StringKeyword(const SchemaNode* owner, std::optional<uint64_t> min, std::optional<uint64_t> max,
                std::string source, std::shared_ptr<const Pattern> re)
      : Keyword(owner, "pattern"), min_(min), max_(max), quoted_source_(Quoted(source)), re_(std::move(re)) {}
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;
  // The yes/no answer for `s`, which need not be a JSON value.
  bool Check(std::string_view s) const;

 private:
  // The collecting pass, apart so that the yes/no one saves few registers.
  bool Report(const json& value, Context& ctx, Errors* out) const;
  std::optional<uint64_t> min_;
  std::optional<uint64_t> max_;
  std::string quoted_source_;          // for messages
  std::shared_ptr<const Pattern> re_;  // null without "pattern"
};

// ---- numbers

enum class Bound { kMinimum, kMaximum, kExclusiveMinimum, kExclusiveMaximum };

class BoundKeyword final : public Keyword {
 public:
  BoundKeyword(const SchemaNode* owner, std::string name, Bound bound, json limit);
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;

 private:
  void Report(const json& value, Context& ctx, Errors* out) const;
  Bound bound_;
  json limit_;
};

class MultipleOfKeyword final : public Keyword {
 public:
  MultipleOfKeyword(const SchemaNode* owner, json divisor);
  bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const override;

 private:
  json divisor_;
};

// CompareNumbers for numbers that are not both unsigned.
int CompareOtherNumbers(const json& a, const json& b);

// Numeric comparison of two JSON numbers, exact for integers: <0, 0 or >0.
// Most bounds and values are non-negative integers, which are read as
// unsigned and compared in place.
inline int CompareNumbers(const json& a, const json& b) {
  if (a.is_number_unsigned() && b.is_number_unsigned()) {
    const uint64_t x = *a.get_ptr<const json::number_unsigned_t*>();
    const uint64_t y = *b.get_ptr<const json::number_unsigned_t*>();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  return CompareOtherNumbers(a, b);
}

// Code points in UTF-8 text.
size_t CodePointCount(std::string_view s);

}  // namespace base::jsonschema::internal

namespace base::jsonschema::internal {

// 0, 2, 5 for messages.
std::string JoinIndexes(const std::vector<size_t>& indexes);

}  // namespace base::jsonschema::internal
