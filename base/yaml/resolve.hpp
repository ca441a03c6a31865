// What a scalar means: the resolver of the two rule sets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"
#include "base/yaml/node.hpp"

namespace base::yaml {

struct Scalar {
  enum class Kind { kNull, kBool, kInt, kUint, kFloat, kString };
  Kind kind = Kind::kString;
  bool boolean = false;
  int64_t integer = 0;
  uint64_t unsigned_integer = 0;
  double floating = 0;
  std::string text;  // kString: the text (decoded for !!binary)
  // The short tag the value resolved to ("!!str", "!!int", "!!timestamp", ...),
  // as the messages name it.
  std::string tag;
};

// Resolves a scalar node. An explicit tag that the value does not fit fails
// with "yaml: cannot decode !!str `abc` as a !!int"; bad !!binary data with
// "yaml: !!binary value contains invalid base64 data". Timestamps stay text.
Result<Scalar> ResolveScalar(const Node& node, Rules rules);

// Resolves untagged plain text.
Scalar ResolvePlain(std::string_view text, Rules rules);

// True when untagged plain `text` resolves to itself as text under either
// rule set, told by its first character alone (false says nothing).
bool PlainIsText(std::string_view text);

// True when `text`, written plain, reads back as that same text under the
// YAML 1.1 rules: not a boolean, null, number, timestamp or base-60 number.
bool PlainReadsAsString(std::string_view text);

}  // namespace base::yaml
