/*
 * Builds the Arg values that hold lists, maps, records, bytes or custom formatting. Children lie
 * flat in items_: a map stores key, value, key, value, and a record keeps its names in
 * field_names_ at matching positions. Map sorts its entries before storing them, with KeyRank
 * grouping keys by kind and KeyLess comparing within a group.
 */
#include <algorithm>

#include "base/format/format.hpp"

namespace base {

Arg::Arg(const std::vector<std::string>& v) : kind_(Kind::kList), type_name_("[]string") {
  items_.reserve(v.size());
  for (const auto& s : v) items_.emplace_back(s);
}

// A std::map iterates in ascending key order, so the pairs need no sorting here.
Arg::Arg(const std::map<std::string, std::string>& v) : kind_(Kind::kMap), type_name_("map[string]string") {
  items_.reserve(v.size() * 2);
  for (const auto& [k, val] : v) {
    items_.emplace_back(k);
    items_.emplace_back(val);
  }
}

Arg Arg::Custom(CustomFormat custom) {
  Arg a;
  a.kind_ = Kind::kCustom;
  // Copied before the next line moves `custom` away.
  a.type_name_ = custom.type_name;
  a.custom_ = std::make_shared<const CustomFormat>(std::move(custom));
  return a;
}

Arg Arg::Bytes(std::string bytes) {
  Arg a;
  a.kind_ = Kind::kBytes;
  a.s_ = std::move(bytes);
  a.type_name_ = "[]uint8";
  return a;
}

Arg Arg::List(std::vector<Arg> items, std::string type_name) {
  Arg a;
  a.kind_ = Kind::kList;
  a.items_ = std::move(items);
  a.type_name_ = std::move(type_name);
  return a;
}

namespace {

// Key order of printed maps: nil first, then numbers by value, texts
// byte-wise, false before true; keys of different kinds by kind.
int KeyRank(const Arg& a) {
  switch (a.kind()) {
    case Arg::Kind::kNil:
      return 0;
    case Arg::Kind::kBool:
      return 1;
    // The numeric kinds share a rank so that they compare by value: integer 2 sorts before
    // floating 2.5.
    case Arg::Kind::kInt:
    case Arg::Kind::kUint:
    case Arg::Kind::kFloat:
      return 2;
    case Arg::Kind::kString:
    case Arg::Kind::kBytes:
      return 3;
    default:
      return 4;
  }
}

bool KeyLess(const Arg& x, const Arg& y) {
  int rx = KeyRank(x), ry = KeyRank(y);
  // Past this point both keys have the same rank, so one switch on rx serves for both.
  if (rx != ry) return rx < ry;
  using K = Arg::Kind;
  switch (rx) {
    case 1:
      return !x.boolean() && y.boolean();
    case 2: {
      // One floating key is enough to compare both as doubles.
      if (x.kind() == K::kFloat || y.kind() == K::kFloat) {
        auto as_double = [](const Arg& a) {
          return a.kind() == K::kFloat ? a.floating()
                 : a.kind() == K::kInt ? static_cast<double>(a.integer())
                                       : static_cast<double>(a.unsigned_integer());
        };
        return as_double(x) < as_double(y);
      }
      if (x.kind() == K::kInt && y.kind() == K::kInt) return x.integer() < y.integer();
      if (x.kind() == K::kUint && y.kind() == K::kUint) return x.unsigned_integer() < y.unsigned_integer();
      // Signed against unsigned: a negative one is the smaller.
      if (x.kind() == K::kInt)
        return x.integer() < 0 || static_cast<uint64_t>(x.integer()) < y.unsigned_integer();
      // Here x is unsigned and y signed. The sign is tested before the cast, which would turn -1
      // into a huge value and wrongly place 5 before it.
      return y.integer() >= 0 && x.unsigned_integer() < static_cast<uint64_t>(y.integer());
    }
    case 3:
      return x.str() < y.str();
    default:
      // Nil keys and those of the last rank count as equal, which leaves them in the order given
      // because the sort is stable.
      return false;
  }
}

}  // namespace

// Entries b=2, a=1 end up in items_ as a, 1, b, 2. Duplicate keys are all kept.
Arg Arg::Map(std::vector<std::pair<Arg, Arg>> entries, std::string type_name) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& x, const auto& y) { return KeyLess(x.first, y.first); });
  Arg a;
  a.kind_ = Kind::kMap;
  a.items_.reserve(entries.size() * 2);
  for (auto& [k, v] : entries) {
    a.items_.push_back(std::move(k));
    a.items_.push_back(std::move(v));
  }
  a.type_name_ = std::move(type_name);
  return a;
}

// Fields keep the order given, and items_[i] belongs to field_names_[i], so both lists must grow
// together.
Arg Arg::Record(std::string type_name, std::vector<std::pair<std::string, Arg>> fields) {
  Arg a;
  a.kind_ = Kind::kRecord;
  a.items_.reserve(fields.size());
  a.field_names_.reserve(fields.size());
  for (auto& [name, value] : fields) {
    a.field_names_.push_back(std::move(name));
    a.items_.push_back(std::move(value));
  }
  a.type_name_ = std::move(type_name);
  return a;
}

}  // namespace base
