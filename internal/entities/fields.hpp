// The JSON form of the entity records, declared once per record as a list of
// members:
//
//   struct ApplicationEntity {
//     static constexpr std::string_view kJsonTypeName = "ApplicationEntity";
//     std::string Name;
//     static constexpr auto Fields() { return std::tuple{Required("name", &ApplicationEntity::Name)}; }
//   };
//
// Decoding first tests the required keys in member order and stops at the
// first missing one ("field name in ApplicationEntity: required"); a key
// whose value is null counts as present. It then reads the members, always
// ignoring keys that the record does not know, whatever the caller's decoder
// says about unknown keys: a record's own decoding decides. JSON null gives
// the empty record.
//
// Writing lists the members in declaration order (which is the sorted order
// of their keys): a required member always, an optional one only when present
// (an optional list or free-form map only when it is not empty).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/errors/errors.hpp"
#include "base/json/decode.hpp"
#include "base/json/writer.hpp"
#include "base/timefmt/time.hpp"
#include "internal/entities/box.hpp"
#include "internal/entities/shared_text.hpp"

namespace tvx::entities {

template <class R, class M>
struct FieldSpec {
  std::string_view key;
  M R::*member;
  bool required;
  // A free-form map: only an object (or null) decodes into it.
  bool map;
};

template <class R, class M>
constexpr FieldSpec<R, M> Required(std::string_view key, M R::*member) {
  return {key, member, true, false};
}
template <class R, class M>
constexpr FieldSpec<R, M> Optional(std::string_view key, M R::*member) {
  return {key, member, false, false};
}
template <class R>
constexpr FieldSpec<R, nlohmann::json> RequiredMap(std::string_view key, nlohmann::json R::*member) {
  return {key, member, true, true};
}
template <class R>
constexpr FieldSpec<R, nlohmann::json> OptionalMap(std::string_view key, nlohmann::json R::*member) {
  return {key, member, false, true};
}

template <class R>
concept Record = requires {
  R::Fields();
  std::string_view(R::kJsonTypeName);
};

namespace detail {

void ReadTime(base::json::Decoder& d, const nlohmann::json& v, base::timefmt::Time& out);
void WriteTime(base::json::Writer& w, const base::timefmt::Time& t);
// Only an object or null: "json: cannot unmarshal string into Go value of type map[string]interface {}".
void ReadFreeMap(base::json::Decoder& d, const nlohmann::json& v, nlohmann::json& out);
base::Error MissingField(std::string_view key, std::string_view record);
// The error of a record read from something other than an object or null.
void NotAnObject(base::json::Decoder& d, const nlohmann::json& v);

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;
template <class T>
inline constexpr bool kIsOptional<Box<T>> = true;

template <class M>
void ReadMember(base::json::Decoder& d, const nlohmann::json& v, M& out, bool map) {
  if constexpr (std::is_same_v<M, base::timefmt::Time>) {
    ReadTime(d, v, out);
  } else if constexpr (std::is_same_v<M, std::optional<base::timefmt::Time>>) {
    if (v.is_null()) {
      out.reset();
    } else {
      ReadTime(d, v, out.emplace());
    }
  } else if constexpr (std::is_same_v<M, nlohmann::json>) {
    if (map) {
      ReadFreeMap(d, v, out);
    } else {
      out = v;
    }
  } else {
    d.Read(v, out);
  }
}

template <class M>
void WriteMember(base::json::Writer& w, const M& m) {
  if constexpr (std::is_same_v<M, base::timefmt::Time>) {
    WriteTime(w, m);
  } else if constexpr (std::is_same_v<M, std::optional<base::timefmt::Time>>) {
    if (m) {
      WriteTime(w, *m);
    } else {
      w.Null();
    }
  } else {
    w.Write(m);
  }
}

// An optional member that is not written: absent, or an empty list or map.
template <class M>
bool Omitted(const M& m) {
  if constexpr (kIsOptional<M>) {
    if (!m) return true;
    // A present text is written even when empty; a present list only when it holds something.
    if constexpr (!std::is_same_v<typename M::value_type, std::string> && requires { m->empty(); }) {
      return m->empty();
    }
    return false;
  } else if constexpr (std::is_same_v<M, nlohmann::json>) {
    return m.is_null() || ((m.is_object() || m.is_array()) && m.empty());
  } else if constexpr (requires { m.empty(); }) {
    return m.empty();
  } else {
    return false;
  }
}

template <class R>
constexpr auto KeysOf() {
  return std::apply([](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.key...}; },
                    R::Fields());
}

template <class T>
inline constexpr bool kIsOptionalRecord = false;
template <Record T>
inline constexpr bool kIsOptionalRecord<std::optional<T>> = true;

template <Record R>
bool ReadPlain(const nlohmann::json& v, R& out);

// One member as ReadMember reads it when the value has the member's own
// type: a text, a boolean, an object for a record. False for anything else.
template <class M>
bool ReadPlainMember(const nlohmann::json& x, M& m, bool map) {
  if (map) return false;
  if constexpr (std::is_same_v<M, std::string> || std::is_same_v<M, std::optional<std::string>> ||
                std::is_same_v<M, SharedText>) {
    const auto* s = x.get_ptr<const std::string*>();
    if (!s) return false;
    if constexpr (std::is_same_v<M, SharedText>) {
      m = SharedText(*s);
    } else if constexpr (std::is_same_v<M, std::string>) {
      m = std::string(*s);  // made to size, as the full reader makes it
    } else {
      if (!m) m.emplace();
      *m = std::string(*s);
    }
    return true;
  } else if constexpr (std::is_same_v<M, bool> || std::is_same_v<M, std::optional<bool>>) {
    const auto* b = x.get_ptr<const bool*>();
    if (!b) return false;
    m = *b;
    return true;
  } else if constexpr (Record<M>) {
    return x.is_object() && ReadPlain(x, m);
  } else if constexpr (kIsOptionalRecord<M>) {
    if (!x.is_object()) return false;
    if (!m) m.emplace();
    return ReadPlain(x, *m);
  } else {
    return false;
  }
}

// Reads the object `v` into the new record `out` when that is plain: every
// key that names a field names it exactly, every such value is of its
// member's own type, and every required field is there. Then the record is
// what ReadJson makes of `v`; otherwise false, `out` is half read, and
// ReadJson reads `v` from the start, errors and all. Documents are nearly
// always plain, and reading them so takes no decoder per record.
template <Record R>
bool ReadPlain(const nlohmann::json& v, R& out) {
  static constexpr auto kFields = R::Fields();
  static constexpr auto kKeys = KeysOf<R>();
  static_assert(kKeys.size() <= 64);
  uint64_t seen = 0;
  for (const auto& [key, x] : v.get_ref<const nlohmann::json::object_t&>()) {
    size_t field = 0;
    while (field < kKeys.size() && kKeys[field] != key) ++field;
    if (field == kKeys.size()) {
      // A key that names a field in another case is read by the full reader.
      for (std::string_view k : kKeys) {
        if (base::json::EqualFoldAscii(k, key)) return false;
      }
      continue;
    }
    seen |= uint64_t{1} << field;
    bool ok = true;
    size_t i = 0;
    std::apply(
        [&](const auto&... f) {
          ((i++ == field ? void(ok = ReadPlainMember(x, out.*(f.member), f.map)) : void()), ...);
        },
        kFields);
    if (!ok) return false;
  }
  bool complete = true;
  size_t i = 0;
  std::apply(
      [&](const auto&... f) { ((complete = complete && (!f.required || (seen >> i & 1) != 0), ++i), ...); },
      kFields);
  return complete;
}

}  // namespace detail

template <Record R>
void ReadJson(base::json::Decoder& d, const nlohmann::json& v, R& out) {
  if (v.is_null()) {
    out = R{};
    return;
  }
  if (!v.is_object()) return detail::NotAnObject(d, v);
  if (R plain{}; detail::ReadPlain(v, plain)) {
    out = std::move(plain);
    return;
  }
  static constexpr auto kFields = R::Fields();
  std::optional<std::string_view> missing;
  std::apply(
      [&](const auto&... f) {
        ((!missing && f.required && !v.contains(f.key) ? void(missing = f.key) : void()), ...);
      },
      kFields);
  if (missing) return d.Fail(detail::MissingField(*missing, R::kJsonTypeName));

  static constexpr auto kKeys = detail::KeysOf<R>();
  R fresh{};
  base::json::Decoder inner;
  inner.ReadObject(v, R::kJsonTypeName, kKeys, [&](size_t field, const nlohmann::json& x) {
    size_t i = 0;
    std::apply(
        [&](const auto&... f) {
          ((i++ == field ? detail::ReadMember(inner, x, fresh.*(f.member), f.map) : void()), ...);
        },
        kFields);
  });
  if (!inner.ok()) return d.Fail(inner.status().error());
  out = std::move(fresh);
}

template <Record R>
void WriteJson(base::json::Writer& w, const R& r) {
  w.BeginObject();
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              const auto& m = r.*(f.member);
              if (!f.required && detail::Omitted(m)) return;
              w.Key(f.key);
              detail::WriteMember(w, m);
            }(),
            ...);
      },
      R::Fields());
  w.EndObject();
}

}  // namespace tvx::entities
