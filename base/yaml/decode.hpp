// Decoding node trees into typed records, as a strict record reader does.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"
#include "base/yaml/expand.hpp"
#include "base/yaml/node.hpp"
#include "base/yaml/resolve.hpp"

namespace base::yaml {

// A value that does not fit its target is recorded as "line N: cannot
// unmarshal !!str `abc` into int" (the tag the value resolved to, the value
// cut to seven characters beyond ten, and the target's type name) and
// decoding goes on; Finish() reports them all at once as "yaml: unmarshal
// errors:\n  line 1: ...\n  line 3: ...". A null value sets nothing and is no
// error. Aliases are followed, with the bounds of the JSON conversion.
class TypedDecoder {
 public:
  explicit TypedDecoder(const Options& options = {}) : x_(options) {}

  // Any scalar as the text written (a !!binary one decoded).
  std::optional<std::string> String(const Node& node, std::string_view type_name = "string");
  // Integers, and floats without a fraction that fit.
  std::optional<int64_t> Int(const Node& node, std::string_view type_name = "int");
  std::optional<double> Float(const Node& node, std::string_view type_name = "float64");
  // Booleans; under the core rules also the YAML 1.1 words (yes, off, ...).
  std::optional<bool> Bool(const Node& node, std::string_view type_name = "bool");
  // Any value, as the JSON conversion makes it.
  std::optional<nlohmann::json> Any(const Node& node);
  // The same into `out`, replacing what it held (whose storage is used again
  // where it fits); false when there is no value, `out` then being unspecified.
  bool AnyInto(const Node& node, nlohmann::json& out);

  // Walks a mapping as a record of type `type_name`: `field` gets each key
  // (merge keys applied) and its value, and returns false for a key the
  // record does not have. Such keys are ignored, or with `known_fields`
  // recorded as "line N: field k not found in type T". A node that is not a
  // mapping is recorded as a mismatch; false then and when keys repeat.
  using FieldFn = std::function<bool(const std::string& key, const Node& value)>;
  bool Record(const Node& node, std::string_view type_name, const FieldFn& field, bool known_fields = false);

  // Walks a sequence: `item` gets each element.
  bool Items(const Node& node, std::string_view type_name, const std::function<void(const Node&)>& item);

  Status Finish() const { return x_.Finish(); }

 private:
  // Follows an alias (counted, cycles refused) and calls f on the node reached.
  template <class F>
  auto Reach(const Node& node, F&& f) -> decltype(f(node));
  void Mismatch(const Node& node, const std::string& tag, std::string_view type_name);
  template <class T, class F>
  std::optional<T> Typed(const Node& node, std::string_view type_name, F&& convert);
  std::optional<Scalar> ScalarAt(const Node& n, std::string_view type_name);
  bool NullOrMismatch(const Node& n, std::string_view type_name);
  bool Pairs(const Node& mapping, const FieldFn& field, bool known_fields, std::string_view type_name,
             std::set<std::string>* taken, int depth);

  internal::Expansion x_;
};

}  // namespace base::yaml
