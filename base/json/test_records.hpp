// Records shaped like the generated API models, shared by the tests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/json.hpp"

namespace base::json::testing {

struct Inner {
  static constexpr std::string_view kJsonTypeName = "test.Inner";
  std::string b;
};

// Covers the shapes a record can take: plain and optional fields, a nested record, a list and a
// map of records, and two integer widths. A new field needs a line in WriteJson, a name in kKeys
// and a case in ReadFields.
struct Outer {
  static constexpr std::string_view kJsonTypeName = "test.Outer";
  int64_t z = 0;
  std::optional<std::string> a;    // null when absent
  std::optional<std::string> opt;  // left out when absent
  std::optional<std::vector<std::string>> tags;
  Inner inner;
  std::optional<std::vector<Inner>> items;
  std::map<std::string, Inner> m;
  int32_t n = 0;
  bool f = false;
};

inline void WriteJson(Writer& w, const Inner& v) {
  w.BeginObject();
  w.Field("b", v.b);
  w.EndObject();
}

// One reader for both decoders, as the generated records have.
template <class D, class V>
void ReadFields(D& d, const V& v, Inner& out) {
  static constexpr std::string_view kKeys[] = {"b"};
  // The index is ignored because there is only one key. x is generic so that the same body
  // compiles for both decoders.
  d.ReadObject(v, Inner::kJsonTypeName, kKeys, [&](size_t, const auto& x) { d.Read(x, out.b); });
}
inline void ReadJson(Decoder& d, const Value& v, Inner& out) { ReadFields(d, v, out); }
inline void ReadJson(TextDecoder& d, Node v, Inner& out) { ReadFields(d, v, out); }

inline void WriteJson(Writer& w, const Outer& v) {
  w.BeginObject();
  w.Field("z", v.z);
  w.Field("a", v.a);
  // opt has the same type as a; only this call makes it disappear when absent, where a is written
  // as null.
  w.FieldOmitEmpty("opt", v.opt);
  w.Field("tags", v.tags);
  w.Field("inner", v.inner);
  w.Field("items", v.items);
  w.Field("m", v.m);
  w.Field("n", v.n);
  w.Field("f", v.f);
  w.EndObject();
}

template <class D, class V>
void ReadFields(D& d, const V& v, Outer& out) {
  // A name's position here is the `field` number in the switch: "inner" is at index 4 and so is
  // read by case 4. Inserting a name in the middle shifts all the cases after it.
  static constexpr std::string_view kKeys[] = {"z", "a", "opt", "tags", "inner", "items", "m", "n", "f"};
  d.ReadObject(v, Outer::kJsonTypeName, kKeys, [&](size_t field, const auto& x) {
    switch (field) {
      case 0:
        d.Read(x, out.z);
        break;
      case 1:
        d.Read(x, out.a);
        break;
      case 2:
        d.Read(x, out.opt);
        break;
      case 3:
        d.Read(x, out.tags);
        break;
      case 4:
        d.Read(x, out.inner);
        break;
      case 5:
        d.Read(x, out.items);
        break;
      case 6:
        d.Read(x, out.m);
        break;
      case 7:
        d.Read(x, out.n);
        break;
      case 8:
        d.Read(x, out.f);
        break;
    }
  });
}
// Both overloads only forward, so the two decoders cannot differ in which fields they read.
inline void ReadJson(Decoder& d, const Value& v, Outer& out) { ReadFields(d, v, out); }
inline void ReadJson(TextDecoder& d, Node v, Outer& out) { ReadFields(d, v, out); }

}  // namespace base::json::testing
