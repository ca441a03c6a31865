// Conversions shared by the functions: as an integer, as a float, as text,
// as a list of strings; and the failure texts they share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/errors/errors.hpp"
#include "base/tmpl/value.hpp"

namespace templatefuncs {

using base::tmpl::Kind;
using base::tmpl::Value;

int64_t ToInt64(const Value& v);
double ToFloat64(const Value& v);
std::string ToText(const Value& v);
std::vector<std::string> ToStrings(const Value& v);

inline base::Error Fail(std::string message) { return base::Error(std::move(message)); }

// A text result, or the failure that stops the template.
inline base::Result<Value> TextOrFail(base::Result<std::string> text) {
  if (!text) return std::unexpected(std::move(text.error()));
  return Value::String(std::move(*text));
}

// A list built by a function, checked against the size limit first.
Value NewList(std::vector<Value> items);
// Throws the limit error when `count` elements would be too many.
void CheckListSize(uint64_t count);
void CheckTextSize(uint64_t bytes);

// Whether `v` holds (at any depth) the map `m`; storing it into `m` would make a cycle.
bool Contains(const Value& v, const base::tmpl::MapData* m);

}  // namespace templatefuncs
