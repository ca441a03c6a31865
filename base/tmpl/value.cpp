/*
 * Builds, names, tests, compares, copies and releases the values that templates work on. A Value
 * is a kind tag plus a payload; strings, lists, maps and records sit behind shared pointers, so
 * copying a Value shares them. The factories set tag and payload together, and the accessors used
 * here rely on that match, which is why each function switches on the kind before reading.
 * DeepEqual and DeepCopy recurse through lists and maps, calling CheckStack at each level and
 * charging steps by element count, while destruction goes through a per-thread queue instead of
 * recursion.
 */
#include "base/tmpl/value.hpp"

#include <set>
#include <utility>

#include "base/tmpl/limits.hpp"

namespace base::tmpl {

namespace {

// Destroying a deeply nested value must not recurse once per level: the
// elements of a dying list or map are queued and released by the outermost
// destructor.
thread_local std::vector<Value>* pending_release = nullptr;

template <class Range>
void ReleaseIteratively(Range& values) {
  std::vector<Value> local;
  bool outermost = pending_release == nullptr;
  // Destructors that run during the loop below find this pointer set, add their children to the
  // same vector and return at once.
  if (outermost) pending_release = &local;
  for (auto& v : values) {
    // Moving leaves a null pointer behind, so destroying the container afterwards releases nothing
    // nested. Other kinds stay in place and go with their container.
    if (v.kind() == Kind::kList || v.kind() == Kind::kMap) pending_release->push_back(std::move(v));
  }
  if (!outermost) return;
  while (!local.empty()) {
    // The value is taken off the queue before it dies at the end of this pass, because its
    // destructor may push its own children onto the same vector. If other owners remain, only this
    // reference is dropped.
    Value v = std::move(local.back());
    local.pop_back();
  }
  // Must be cleared before `local` goes out of scope, or the next destructor on this thread would
  // push into a dead vector.
  pending_release = nullptr;
}

// Presents a map's values as a plain range of Value&, so that ReleaseIteratively can treat lists
// and maps alike.
struct MapValues {
  std::map<std::string, Value, std::less<>>& m;
  struct It {
    std::map<std::string, Value, std::less<>>::iterator i;
    Value& operator*() const { return i->second; }
    It& operator++() {
      ++i;
      return *this;
    }
    bool operator!=(const It& o) const { return i != o.i; }
  };
  It begin() { return {m.begin()}; }
  It end() { return {m.end()}; }
};

}  // namespace

ListData::~ListData() { ReleaseIteratively(items); }

MapData::~MapData() {
  MapValues values{entries};
  ReleaseIteratively(values);
}

Value Value::Bool(bool b) {
  Value v(Kind::kBool);
  v.data_ = b;
  return v;
}

// The number is kept as int64_t whatever the width; `t` goes into sub_ and is not checked against
// the value.
Value Value::Int(int64_t i, IntType t) {
  Value v(Kind::kInt);
  v.sub_ = static_cast<uint8_t>(t);
  v.data_ = i;
  return v;
}

Value Value::Uint(uint64_t u, UintType t) {
  Value v(Kind::kUint);
  v.sub_ = static_cast<uint8_t>(t);
  v.data_ = u;
  return v;
}

Value Value::Float(double f) {
  Value v(Kind::kFloat);
  v.data_ = f;
  return v;
}

Value Value::Complex(std::complex<double> c) {
  Value v(Kind::kComplex);
  v.data_ = c;
  return v;
}

Value Value::String(std::string s) {
  Value v(Kind::kString);
  v.data_ = std::make_shared<const std::string>(std::move(s));
  return v;
}

// The items are not inspected: a list built here from strings is still typed "[]interface {}", and
// only StringList sets the flag that gives "[]string".
Value Value::List(std::vector<Value> items) {
  auto l = std::make_shared<ListData>();
  l->items = std::move(items);
  return ListOf(std::move(l));
}

Value Value::StringList(std::vector<std::string> items) {
  auto l = std::make_shared<ListData>();
  l->items.reserve(items.size());
  for (auto& s : items) l->items.push_back(String(std::move(s)));
  l->strings = true;
  return ListOf(std::move(l));
}

// The pointer must not be null, since list() and items() dereference it.
Value Value::ListOf(ListPtr list) {
  Value v(Kind::kList);
  v.data_ = std::move(list);
  return v;
}

Value Value::Map(std::map<std::string, Value, std::less<>> entries) {
  auto m = std::make_shared<MapData>();
  m->entries = std::move(entries);
  return MapOf(std::move(m));
}

// Shares the map instead of copying it, so changes made by other holders show through. The pointer
// must not be null.
Value Value::MapOf(MapPtr map) {
  Value v(Kind::kMap);
  v.data_ = std::move(map);
  return v;
}

Value Value::Of(RecordPtr record) {
  Value v(Kind::kRecord);
  v.data_ = std::move(record);
  return v;
}

std::string TypeName(const Value& v) {
  switch (v.kind()) {
    case Kind::kNoValue:
    case Kind::kNull:
      return "<nil>";
    case Kind::kBool:
      return "bool";
    case Kind::kInt:
      switch (v.int_type()) {
        case IntType::kInt64:
          return "int64";
        case IntType::kInt32:
          return "int32";
        default:
          return "int";
      }
    case Kind::kUint:
      switch (v.uint_type()) {
        case UintType::kUint8:
          return "uint8";
        case UintType::kUint64:
          return "uint64";
        default:
          return "uint";
      }
    case Kind::kFloat:
      return "float64";
    case Kind::kComplex:
      return "complex128";
    case Kind::kString:
      return "string";
    case Kind::kList:
      return v.list().strings ? "[]string" : "[]interface {}";
    case Kind::kMap:
      return "map[string]interface {}";
    case Kind::kRecord:
      return v.record().TypeName();
  }
  return "<nil>";
}

std::string KindName(const Value& v) {
  switch (v.kind()) {
    case Kind::kNoValue:
    case Kind::kNull:
      return "invalid";
    case Kind::kList:
      return "slice";
    case Kind::kMap:
      return "map";
    case Kind::kRecord:
      return v.record().KindName();
    // The scalar kinds have the same name for kind and type, so an int64 gives "int64" from both
    // functions.
    default:
      return TypeName(v);
  }
}

bool IsTrue(const Value& v) {
  switch (v.kind()) {
    case Kind::kNoValue:
    case Kind::kNull:
      return false;
    case Kind::kBool:
      return v.boolean();
    case Kind::kInt:
      return v.integer() != 0;
    case Kind::kUint:
      return v.unsigned_integer() != 0;
    case Kind::kFloat:
      // Negative zero is false, and NaN is true because it compares unequal to 0.
      return v.floating() != 0;
    case Kind::kComplex:
      return v.complex() != std::complex<double>(0, 0);
    case Kind::kString:
      return !v.str().empty();
    case Kind::kList:
      return !v.items().empty();
    case Kind::kMap:
      return !v.map().entries.empty();
    case Kind::kRecord:
      return true;
  }
  return false;
}

bool IsEmpty(const Value& v) { return v.kind() != Kind::kRecord && !IsTrue(v); }

namespace {

struct EqualState {
  // Pairs already being compared (or found equal); revisiting one answers
  // true, which keeps shared substructures from being compared again.
  std::set<std::pair<const void*, const void*>> seen;
};

bool DeepEqualIn(const Value& a, const Value& b, EqualState& st) {
  CheckStack();
  if (a.kind() != b.kind()) {
    // Kinds that differ can still match in one case: null against no value.
    return a.IsNil() && b.IsNil();
  }
  switch (a.kind()) {
    case Kind::kNoValue:
    case Kind::kNull:
      return true;
    case Kind::kBool:
      return a.boolean() == b.boolean();
    case Kind::kInt:
      // The width counts too, so an int 1 and an int64 1 are unequal.
      return a.int_type() == b.int_type() && a.integer() == b.integer();
    case Kind::kUint:
      return a.uint_type() == b.uint_type() && a.unsigned_integer() == b.unsigned_integer();
    case Kind::kFloat:
      return a.floating() == b.floating();
    case Kind::kComplex:
      return a.complex() == b.complex();
    case Kind::kString:
      return a.str() == b.str();
    case Kind::kList: {
      if (a.list().strings != b.list().strings || a.items().size() != b.items().size()) return false;
      // Sharing the same list answers before its contents are read, so a list holding NaN equals
      // itself although NaN does not equal NaN.
      if (a.list_ptr() == b.list_ptr()) return true;
      // The pair is recorded before its elements are compared, so a map reachable from itself ends
      // the recursion here too. Answering true early hides no difference, because an unequal pair
      // makes the whole comparison false.
      if (!st.seen.insert({a.list_ptr().get(), b.list_ptr().get()}).second) return true;
      ChargeSteps(a.items().size());
      for (size_t i = 0; i < a.items().size(); ++i) {
        if (!DeepEqualIn(a.items()[i], b.items()[i], st)) return false;
      }
      return true;
    }
    case Kind::kMap: {
      const auto& ma = a.map().entries;
      const auto& mb = b.map().entries;
      if (ma.size() != mb.size()) return false;
      if (a.map_ptr() == b.map_ptr()) return true;
      if (!st.seen.insert({a.map_ptr().get(), b.map_ptr().get()}).second) return true;
      ChargeSteps(ma.size());
      auto ib = mb.begin();
      // Both maps are sorted by key and equal in size, so walking them in step is enough: {a, b}
      // against {a, c} fails at the second key.
      for (auto ia = ma.begin(); ia != ma.end(); ++ia, ++ib) {
        if (ia->first != ib->first || !DeepEqualIn(ia->second, ib->second, st)) return false;
      }
      return true;
    }
    case Kind::kRecord:
      // Equals is reached only when the type names agree; unless overridden, it compares identity.
      return a.record().TypeName() == b.record().TypeName() && a.record().Equals(b.record());
  }
  return false;
}

// Lists are rebuilt even though they never change, because a map inside one must not stay shared.
// No track is kept of what was copied, so a map found in two places becomes two separate maps.
Value DeepCopyIn(const Value& v) {
  CheckStack();
  switch (v.kind()) {
    case Kind::kList: {
      // The extra one makes an empty list cost a step as well.
      ChargeSteps(v.items().size() + 1);
      auto l = std::make_shared<ListData>();
      l->strings = v.list().strings;
      l->items.reserve(v.items().size());
      for (const auto& e : v.items()) l->items.push_back(DeepCopyIn(e));
      return Value::ListOf(std::move(l));
    }
    case Kind::kMap: {
      ChargeSteps(v.map().entries.size() + 1);
      auto m = std::make_shared<MapData>();
      // Keys arrive in sorted order, so the end is the right hint and each insertion avoids a
      // search.
      for (const auto& [k, e] : v.map().entries) m->entries.emplace_hint(m->entries.end(), k, DeepCopyIn(e));
      return Value::MapOf(std::move(m));
    }
    default:
      // Strings and records are held through pointers to const, so the copy can share them.
      return v;
  }
}

}  // namespace

bool DeepEqual(const Value& a, const Value& b) {
  EqualState st;
  return DeepEqualIn(a, b, st);
}

Value DeepCopy(const Value& v) { return DeepCopyIn(v); }

}  // namespace base::tmpl
