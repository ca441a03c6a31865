// The conversions that every adapter uses.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/errors/errors.hpp"
#include "base/format/format.hpp"
#include "base/json/decode.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "internal/entities/entity.hpp"

namespace tvx::tarvex {

// The entity as the kind record T, or "cannot convert object to %T".
template <class T>
base::Result<const T*> ToSpecificEntity(const entities::Entity& e) {
  if (const T* t = dynamic_cast<const T*>(&e)) return t;
  return base::Fail(base::NewError(base::Sprintf("cannot convert object to %s", T::kTypeName)));
}

template <class T, class F>
auto mapSlice(const std::vector<T>& list, F&& convert) {
  std::vector<std::invoke_result_t<F&, const T&>> out;
  out.reserve(list.size());
  for (const T& item : list) out.push_back(convert(item));
  return out;
}

// The first failing conversion stops the walk; its error comes back unchanged.
template <class T, class F>
auto mapSliceWithErr(const std::vector<T>& list, F&& convert)
    -> base::Result<std::vector<typename std::invoke_result_t<F&, const T&>::value_type>> {
  std::vector<typename std::invoke_result_t<F&, const T&>::value_type> out;
  out.reserve(list.size());
  for (const T& item : list) {
    ASSIGN_OR_RETURN(auto converted, convert(item));
    out.push_back(std::move(converted));
  }
  return out;
}

namespace internal {
// `json` read back as a plain object: null for JSON null.
base::Result<nlohmann::json> ObjectFromJson(std::string_view json);
}  // namespace internal

// A typed value carried into a free-form member by way of its JSON form;
// null when the value writes as JSON null.
template <class T>
base::Result<nlohmann::json> asMap(const T& value) {
  base::Result<std::string> encoded = base::json::Marshal(value);
  if (!encoded) return base::Fail(base::Errorf("failed to marshal: %w", encoded.error()));
  return internal::ObjectFromJson(*encoded);
}

// A free-form object read into a typed model by way of its JSON form, keys
// that the model lacks ignored; null gives the empty T.
template <class T>
base::Result<T> fromMap(const nlohmann::json& object) {
  base::Result<std::string> encoded = base::json::Marshal(object);
  if (!encoded) return base::Fail(base::Errorf("failed to marshal: %w", encoded.error()));
  T out{};
  if (base::Status st = base::json::Unmarshal(*encoded, out); !st) {
    return base::Fail(base::Errorf("failed to unmarshal: %w", st.error()));
  }
  return out;
}

}  // namespace tvx::tarvex
