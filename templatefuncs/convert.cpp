/*
 * Converts template values leniently: a kind or text that cannot be read as a number gives 0
 * instead of an error. The list and text helpers build on ToText, so an element reads the same
 * alone or in a list. The size checks and the cycle search report to the engine's limits, which
 * bound what one template may consume.
 */
#include "templatefuncs/convert.hpp"

#include <cmath>
#include <unordered_set>

#include "base/tmpl/fmt.hpp"
#include "base/tmpl/limits.hpp"
#include "base/tmpl/strconv.hpp"

namespace templatefuncs {

namespace {

// "3.00" reads as "3"; "3.50" stays.
std::string TrimZeroDecimal(const std::string& s) {
  // Reads from the end, so "1.50" stops at the 5 and stays whole, "300" stops at the 3, and "3."
  // stays because no zero followed the point.
  bool found_zero = false;
  for (size_t i = s.size(); i > 0; --i) {
    char c = s[i - 1];
    if (c == '.') {
      if (found_zero) return s.substr(0, i - 1);
    } else if (c == '0') {
      found_zero = true;
    } else {
      return s;
    }
  }
  return s;
}

}  // namespace

int64_t ToInt64(const Value& v) {
  switch (v.kind()) {
    case Kind::kInt:
      return v.integer();
    case Kind::kUint:
      // Values above the signed maximum wrap to negative numbers.
      return static_cast<int64_t>(v.unsigned_integer());
    case Kind::kFloat: {
      double f = v.floating();
      // Out-of-range and not-a-number floats give the lowest integer, as the hardware conversion does.
      if (!(f >= -9223372036854775808.0 && f < 9223372036854775808.0)) return INT64_MIN;
      return static_cast<int64_t>(f);
    }
    case Kind::kBool:
      return v.boolean() ? 1 : 0;
    case Kind::kString:
      // Only a fraction made of zeros is dropped: "3.00" gives 3, while "3.50" reaches ParseInt
      // unchanged and gives 0 if it is refused.
      return base::tmpl::ParseInt(TrimZeroDecimal(v.str())).value_or(0);
    default:
      return 0;
  }
}

double ToFloat64(const Value& v) {
  switch (v.kind()) {
    case Kind::kInt:
      return static_cast<double>(v.integer());
    case Kind::kUint:
      return static_cast<double>(v.unsigned_integer());
    case Kind::kFloat:
      return v.floating();
    case Kind::kBool:
      return v.boolean() ? 1 : 0;
    case Kind::kString:
      return base::tmpl::ParseFloat(v.str()).value_or(0);
    default:
      return 0;
  }
}

std::string ToText(const Value& v) {
  if (v.kind() == Kind::kString) return v.str();
  if (v.kind() == Kind::kRecord) {
    // A record without a text form of its own falls through to the general printing below.
    if (auto t = v.record().Text()) return *t;
  }
  if (v.IsNil()) return "<nil>";
  return base::tmpl::Printed(v);
}

std::vector<std::string> ToStrings(const Value& v) {
  std::vector<std::string> out;
  if (v.kind() == Kind::kList) {
    out.reserve(v.items().size());
    for (const auto& e : v.items()) {
      // Nil elements are skipped, so the result can be shorter than the list and positions may
      // shift.
      if (!e.IsNil()) out.push_back(ToText(e));
    }
    return out;
  }
  if (v.IsNil()) return out;
  out.push_back(ToText(v));
  return out;
}

void CheckListSize(uint64_t count) { base::tmpl::CheckCount(count, sizeof(Value)); }
void CheckTextSize(uint64_t bytes) { base::tmpl::CheckCount(bytes, 1); }

Value NewList(std::vector<Value> items) {
  CheckListSize(items.size());
  return Value::List(std::move(items));
}

namespace {
bool ContainsIn(const Value& v, const base::tmpl::MapData* m, std::unordered_set<const void*>& seen) {
  // The search recurses once per nesting level, so the stack is checked on each entry.
  base::tmpl::CheckStack();
  if (v.kind() == Kind::kMap) {
    if (&v.map() == m) return true;
    // A container already visited is not walked again; this ends the search on shared or cyclic
    // data and keeps its cost to one walk per container.
    if (!seen.insert(&v.map()).second) return false;
    base::tmpl::ChargeSteps(v.map().entries.size());
    for (const auto& [k, e] : v.map().entries) {
      if (ContainsIn(e, m, seen)) return true;
    }
  } else if (v.kind() == Kind::kList) {
    if (!seen.insert(&v.list()).second) return false;
    base::tmpl::ChargeSteps(v.items().size());
    for (const auto& e : v.items()) {
      if (ContainsIn(e, m, seen)) return true;
    }
  }
  return false;
}
}  // namespace

bool Contains(const Value& v, const base::tmpl::MapData* m) {
  std::unordered_set<const void*> seen;
  return ContainsIn(v, m, seen);
}

}  // namespace templatefuncs
