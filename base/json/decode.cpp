#include "base/json/decode.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "base/json/parse.hpp"
#include "base/json/writer.hpp"

namespace base::json {
namespace {

std::string_view KindName(const Value& v) {
  switch (v.type()) {
    case Value::value_t::object:
      return "object";
    case Value::value_t::array:
      return "array";
    case Value::value_t::string:
      return "string";
    case Value::value_t::boolean:
      return "bool";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::number_float:
      return "number";
    default:
      return "null";
  }
}

bool EqualFoldAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

size_t FindKey(std::span<const std::string_view> keys, std::string_view key) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return i;
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    if (EqualFoldAscii(keys[i], key)) return i;
  }
  return keys.size();
}

// The record's name without its package, as struct-field texts show it.
std::string_view ShortName(std::string_view type_name) {
  size_t dot = type_name.rfind('.');
  return dot == std::string_view::npos ? type_name : type_name.substr(dot + 1);
}

template <class Int>
void ReadInteger(Decoder& d, const Value& v, Int& out) {
  // Switch on the stored type: nlohmann's integer accessors also answer for unsigned values.
  switch (v.type()) {
    case Value::value_t::number_integer:
      if (const auto i = *v.get_ptr<const Value::number_integer_t*>(); std::in_range<Int>(i)) {
        out = static_cast<Int>(i);
        return;
      }
      break;
    case Value::value_t::number_unsigned:
      if (const auto u = *v.get_ptr<const Value::number_unsigned_t*>(); std::in_range<Int>(u)) {
        out = static_cast<Int>(u);
        return;
      }
      break;
    case Value::value_t::number_float:
      break;
    case Value::value_t::null:
      return;
    default:
      d.TypeMismatch(v, TypeName<Int>());
      return;
  }
  d.NumberMismatch(v, TypeName<Int>());
}

}  // namespace

void Decoder::Fail(Error err) {
  if (!error_) error_ = std::move(err);
}

Status Decoder::status() const {
  if (error_) return base::Fail(*error_);
  return Ok();
}

void Decoder::Mismatch(std::string found, std::string_view wanted_type) {
  if (error_) return;
  if (struct_.empty() && fields_.empty()) {
    Fail(Error(Sprintf("json: cannot unmarshal %s into Go value of type %s", found, wanted_type)));
    return;
  }
  std::string path;
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (i) path += '.';
    path += fields_[i];
  }
  Fail(Error(Sprintf("json: cannot unmarshal %s into Go struct field %s.%s of type %s", found, struct_, path,
                     wanted_type)));
}

void Decoder::TypeMismatch(const Value& found, std::string_view wanted_type) {
  Mismatch(std::string(KindName(found)), wanted_type);
}

void Decoder::NumberMismatch(const Value& found, std::string_view wanted_type) {
  if (error_) return;
  std::string text = "number ";
  Writer w(text, {.escape_html = false});
  w.Json(found);
  Mismatch(std::move(text), wanted_type);
}

void Decoder::ReadObject(const Value& v, std::string_view type_name, std::span<const std::string_view> keys,
                         FunctionRef<void(size_t, const Value&)> field) {
  const auto* object = v.get_ptr<const Value::object_t*>();
  if (!object) {
    if (!v.is_null()) TypeMismatch(v, type_name);
    return;
  }
  const std::string_view outer = struct_;
  for (const auto& [key, item] : *object) {
    const size_t i = FindKey(keys, key);
    if (i == keys.size()) {
      if (opts_.disallow_unknown_fields) Fail(Error(Sprintf("json: unknown field %q", key)));
      continue;
    }
    fields_.push_back(keys[i]);
    struct_ = ShortName(type_name);
    field(i, item);
    fields_.pop_back();
    struct_ = outer;
  }
}

void Decoder::ReadArray(const Value& v, FunctionRef<std::string()> type_name,
                        FunctionRef<void(size_t)> resize, FunctionRef<void(size_t, const Value&)> element) {
  const auto* array = v.get_ptr<const Value::array_t*>();
  if (!array) {
    if (!v.is_null()) TypeMismatch(v, type_name());
    return;
  }
  resize(array->size());
  for (size_t i = 0; i < array->size(); ++i) element(i, (*array)[i]);
}

void Decoder::ReadMap(const Value& v, FunctionRef<std::string()> type_name,
                      FunctionRef<void(const std::string&, const Value&)> entry) {
  const auto* object = v.get_ptr<const Value::object_t*>();
  if (!object) {
    if (!v.is_null()) TypeMismatch(v, type_name());
    return;
  }
  for (const auto& [key, item] : *object) entry(key, item);
}

void ReadJson(Decoder& d, const Value& v, std::string& out) {
  if (const auto* s = v.get_ptr<const Value::string_t*>()) {
    out = *s;
  } else if (!v.is_null()) {
    d.TypeMismatch(v, "string");
  }
}

void ReadJson(Decoder& d, const Value& v, bool& out) {
  if (const auto* b = v.get_ptr<const Value::boolean_t*>()) {
    out = *b;
  } else if (!v.is_null()) {
    d.TypeMismatch(v, "bool");
  }
}

void ReadJson(Decoder& d, const Value& v, int32_t& out) { ReadInteger(d, v, out); }
void ReadJson(Decoder& d, const Value& v, int64_t& out) { ReadInteger(d, v, out); }
void ReadJson(Decoder& d, const Value& v, uint64_t& out) { ReadInteger(d, v, out); }

void ReadJson(Decoder& d, const Value& v, double& out) {
  if (v.is_number()) {
    out = v.get<double>();
  } else if (!v.is_null()) {
    d.TypeMismatch(v, "float64");
  }
}

void ReadJson(Decoder& /*d*/, const Value& v, Value& out) { out = v; }

namespace internal {

Status UnmarshalWith(std::string_view text, const DecodeOptions& opts,
                     FunctionRef<void(Decoder&, const Value&)> read) {
  ASSIGN_OR_RETURN(const Value v, Parse(text));
  Decoder d(opts);
  read(d, v);
  return d.status();
}

}  // namespace internal
}  // namespace base::json
