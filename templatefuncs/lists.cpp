/*
 * Registers the list functions of the templates. The common path is to check through ListOf that
 * the argument is a list, borrow a pointer to its elements, then build a new vector and return it,
 * so the argument itself is not changed. Functions with a must form share one handler under both
 * names. The handlers that lengthen a list check the new size before copying elements.
 */
#include <algorithm>
#include <cmath>

#include "base/tmpl/limits.hpp"
#include "templatefuncs/convert.hpp"
#include "templatefuncs/internal.hpp"

namespace templatefuncs {

using base::Result;
using base::tmpl::DeepEqual;
using base::tmpl::IsEmpty;
using base::tmpl::KindName;

namespace {

using Args = std::span<const Value>;

// The list in `v`, or the failure "<prefix> <kind><suffix>".
Result<const std::vector<Value>*> ListOf(const Value& v, const std::string& prefix,
                                         const std::string& suffix = "") {
  // The returned pointer borrows from v and is good only while v lives. Null is not a list and
  // fails like any other kind, so a function that accepts null must test for it first. A full pass
  // over the elements is charged here, whether or not the caller makes one.
  if (v.kind() != Kind::kList) return base::Fail(Fail(prefix + " " + KindName(v) + suffix));
  base::tmpl::ChargeSteps(v.items().size());
  return &v.items();
}

template <class F>
void AddBoth(base::tmpl::FuncMap& m, const std::string& name, std::vector<base::tmpl::Param> params,
             std::optional<base::tmpl::Param> variadic, F f) {
  // The plain and must forms fail alike.
  std::string must = "must" + name;
  // Index 4 is the first letter after the prefix: first becomes mustfirst and then mustFirst.
  must[4] = static_cast<char>(std::toupper(static_cast<unsigned char>(must[4])));
  m.Add(name, params, variadic, f);
  m.Add(must, params, variadic, f);
}

}  // namespace

void AddListFuncs(base::tmpl::FuncMap& m) {
  auto A = base::tmpl::AnyParam();
  auto I = base::tmpl::IntParam();
  auto S = base::tmpl::StringParam();
  auto list = [](Args a) -> Result<Value> { return NewList(std::vector<Value>(a.begin(), a.end())); };
  m.Add("list", {}, A, list);
  m.Add("tuple", {}, A, list);
  // One handler serves append and push with their must forms, so the failure text says push
  // whichever name was called.
  auto append = [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(auto l, ListOf(a[0], "Cannot push on type"));
    CheckListSize(l->size() + 1);
    std::vector<Value> out(*l);
    out.push_back(a[1]);
    return Value::List(std::move(out));
  };
  m.Add("append", {A, A}, std::nullopt, append);
  m.Add("mustAppend", {A, A}, std::nullopt, append);
  m.Add("push", {A, A}, std::nullopt, append);
  m.Add("mustPush", {A, A}, std::nullopt, append);
  AddBoth(m, "prepend", {A, A}, std::nullopt, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(auto l, ListOf(a[0], "Cannot prepend on type"));
    CheckListSize(l->size() + 1);
    std::vector<Value> out;
    out.reserve(l->size() + 1);
    out.push_back(a[1]);
    out.insert(out.end(), l->begin(), l->end());
    return Value::List(std::move(out));
  });
  AddBoth(m, "first", {A}, std::nullopt, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(auto l, ListOf(a[0], "Cannot find first on type"));
    // An empty list gives null here and in last, not a failure.
    return l->empty() ? Value::Null() : l->front();
  });
  AddBoth(m, "last", {A}, std::nullopt, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(auto l, ListOf(a[0], "Cannot find last on type"));
    return l->empty() ? Value::Null() : l->back();
  });
  AddBoth(m, "rest", {A}, std::nullopt, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(auto l, ListOf(a[0], "Cannot find rest on type"));
    if (l->empty()) return Value::List({});
    return Value::List(std::vector<Value>(l->begin() + 1, l->end()));
  });
  AddBoth(m, "initial", {A}, std::nullopt, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(auto l, ListOf(a[0], "Cannot find initial on type"));
    if (l->empty()) return Value::List({});
    return Value::List(std::vector<Value>(l->begin(), l->end() - 1));
  });
  AddBoth(m, "reverse", {A}, std::nullopt, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(auto l, ListOf(a[0], "Cannot find reverse on type"));
    return Value::List(std::vector<Value>(l->rbegin(), l->rend()));
  });
  AddBoth(m, "uniq", {A}, std::nullopt, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(auto l, ListOf(a[0], "Cannot find uniq on type"));
    std::vector<Value> out;
    for (const auto& e : *l) {
      // Each element is compared with up to all those kept so far, a quadratic cost that is
      // charged as it grows: 3 1 3 2 charges 0, 1, 2 and 2 steps and keeps 3 1 2.
      base::tmpl::ChargeSteps(out.size());
      bool seen = std::any_of(out.begin(), out.end(), [&](const Value& o) { return DeepEqual(o, e); });
      if (!seen) out.push_back(e);
    }
    return Value::List(std::move(out));
  });
  AddBoth(m, "without", {A}, A, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(auto l, ListOf(a[0], "Cannot find without on type"));
    std::vector<Value> out;
    for (const auto& e : *l) {
      base::tmpl::ChargeSteps(a.size());
      // a[0] is the list itself, so the values to drop start at a[1]; with none given, everything
      // is kept.
      bool drop = std::any_of(a.begin() + 1, a.end(), [&](const Value& o) { return DeepEqual(o, e); });
      if (!drop) out.push_back(e);
    }
    return Value::List(std::move(out));
  });
  AddBoth(m, "has", {A, A}, std::nullopt, [](Args a) -> Result<Value> {
    // The list is the second argument. A null one contains nothing and answers false, where ListOf
    // would fail.
    if (a[1].IsNil()) return Value::Bool(false);
    ASSIGN_OR_RETURN(auto l, ListOf(a[1], "Cannot find has on type"));
    return Value::Bool(std::any_of(l->begin(), l->end(), [&](const Value& e) { return DeepEqual(a[0], e); }));
  });
  AddBoth(m, "compact", {A}, std::nullopt, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(auto l, ListOf(a[0], "Cannot compact on type"));
    std::vector<Value> out;
    for (const auto& e : *l) {
      if (!IsEmpty(e)) out.push_back(e);
    }
    return Value::List(std::move(out));
  });
  AddBoth(m, "slice", {A}, A, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(auto l, ListOf(a[0], "list should be type of slice or array but"));
    // Comes before the bounds check, so an empty list gives null whatever bounds were passed.
    if (l->empty()) return Value::Null();
    int64_t len = static_cast<int64_t>(l->size());
    int64_t start = a.size() > 1 ? ToInt64(a[1]) : 0;
    int64_t end = a.size() > 2 ? ToInt64(a[2]) : len;
    // The range is half open and bounds do not count from the end: 1 3 on a b c d gives b c. A
    // start equal to len passes and gives an empty list; the last two tests together also keep
    // start from exceeding len.
    if (start < 0 || end < start || end > len) {
      return base::Fail(Fail("reflect.Value.Slice: slice index out of bounds"));
    }
    auto out = std::make_shared<base::tmpl::ListData>();
    // Carries the source list's strings member over to the slice; Value::List would be given the
    // elements alone.
    out->strings = a[0].list().strings;
    out->items.assign(l->begin() + start, l->begin() + end);
    return Value::ListOf(std::move(out));
  });
  m.Add("concat", {}, A, [](Args a) -> Result<Value> {
    std::vector<Value> out;
    for (const auto& v : a) {
      ASSIGN_OR_RETURN(auto l, ListOf(v, "Cannot concat type", " as list"));
      CheckListSize(out.size() + l->size());
      out.insert(out.end(), l->begin(), l->end());
    }
    return Value::List(std::move(out));
  });
  AddBoth(m, "chunk", {I, A}, std::nullopt, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(auto l, ListOf(a[1], "Cannot chunk type"));
    int64_t size = a[0].integer();
    // No list can be cut into pieces of fewer than one element.
    if (l->empty() || size < 1) return Value::List({});
    std::vector<Value> out;
    auto usize = static_cast<size_t>(size);
    // Seven elements with size 3 start pieces at 0, 3 and 6, and n trims the last one to a single
    // element.
    for (size_t i = 0; i < l->size(); i += usize) {
      size_t n = std::min(usize, l->size() - i);
      out.push_back(Value::List(std::vector<Value>(l->begin() + static_cast<ptrdiff_t>(i),
                                                   l->begin() + static_cast<ptrdiff_t>(i + n))));
    }
    return Value::List(std::move(out));
  });
  m.Add("join", {S, A}, std::nullopt, [](Args a) -> Result<Value> {
    std::string out;
    bool first = true;
    for (const auto& s : ToStrings(a[1])) {
      // A flag and not out.empty(), since a leading empty element would otherwise lose its
      // separator.
      if (!first) out += a[0].str();
      first = false;
      out += s;
      CheckTextSize(out.size());
    }
    return Value::String(std::move(out));
  });
  m.Add("sortAlpha", {A}, std::nullopt, [](Args a) -> Result<Value> {
    if (a[0].kind() != Kind::kList) return Value::StringList({ToText(a[0])});
    std::vector<std::string> s = ToStrings(a[0]);
    // Strings compare byte by byte, so B sorts before a, and 10 before 9.
    std::sort(s.begin(), s.end());
    return Value::StringList(std::move(s));
  });
}

}  // namespace templatefuncs
