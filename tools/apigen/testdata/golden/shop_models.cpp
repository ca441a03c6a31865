// generated from fixture/shop.yaml; do not edit
#include "apiclient/client/shop.hpp"

#include "apiclient/client/runtime.hpp"

namespace apiclient::client {

using namespace rt;  // NOLINT: the runtime that every definition below calls

void WriteJson(base::json::Writer& w, const Box& v) {
  w.BeginObject();
  w.Field("size", v.Size);
  w.EndObject();
}

namespace {
constexpr std::string_view kBoxKeys[] = {"size"};
template <class D, class V>
void ReadFields(D& d, const V& x, Box& out) {
  d.ReadObject(x, Box::kJsonTypeName, kBoxKeys, [&](size_t field, const auto& v) {
    switch (field) {
      case 0: d.Read(v, out.Size); break;
    }
  });
}
}  // namespace

void ReadJson(base::json::Decoder& d, const base::json::Value& x, Box& out) { ReadFields(d, x, out); }
void ReadJson(base::json::TextDecoder& d, base::json::Node x, Box& out) { ReadFields(d, x, out); }

void WriteJson(base::json::Writer& w, const Item& v) {
  w.BeginObject();
  w.Field("id", v.Id);
  w.Field("count", v.Count);
  w.FieldOmitEmpty("price", v.Price);
  TimeField(w, "created_at", v.CreatedAt);
  TimeField(w, "sold_at", v.SoldAt);
  TimeFieldOmitEmpty(w, "seen_at", v.SeenAt);
  w.Field("colour", v.Colour);
  w.Field("labels", v.Labels);
  w.FieldOmitEmpty("tags", v.Tags);
  w.Field("extra", v.Extra);
  w.FieldOmitEmpty("notes", v.Notes);
  w.FieldOmitEmpty("box", v.Box);
  w.Field("kind-of", v.KindOf);
  w.EndObject();
}

namespace {
constexpr std::string_view kItemKeys[] = {"id", "count", "price", "created_at", "sold_at", "seen_at", "colour", "labels", "tags", "extra", "notes", "box", "kind-of"};
template <class D, class V>
void ReadFields(D& d, const V& x, Item& out) {
  d.ReadObject(x, Item::kJsonTypeName, kItemKeys, [&](size_t field, const auto& v) {
    switch (field) {
      case 0: d.Read(v, out.Id); break;
      case 1: d.Read(v, out.Count); break;
      case 2: d.Read(v, out.Price); break;
      case 3: ReadTime(d, v, out.CreatedAt); break;
      case 4: ReadTime(d, v, out.SoldAt); break;
      case 5: ReadTime(d, v, out.SeenAt); break;
      case 6: d.Read(v, out.Colour); break;
      case 7: d.Read(v, out.Labels); break;
      case 8: d.Read(v, out.Tags); break;
      case 9: d.Read(v, out.Extra); break;
      case 10: d.Read(v, out.Notes); break;
      case 11: d.Read(v, out.Box); break;
      case 12: d.Read(v, out.KindOf); break;
    }
  });
}
}  // namespace

void ReadJson(base::json::Decoder& d, const base::json::Value& x, Item& out) { ReadFields(d, x, out); }
void ReadJson(base::json::TextDecoder& d, base::json::Node x, Item& out) { ReadFields(d, x, out); }

std::pair<::apiclient::client::Box, bool> Shelf::Get(std::string_view name) const {
  return AdditionalGet(AdditionalProperties, name);
}

void Shelf::Set(std::string name, ::apiclient::client::Box value) {
  AdditionalSet(AdditionalProperties, std::move(name), std::move(value));
}

base::Result<std::string> Shelf::MarshalJSON() const { return base::json::Marshal(*this); }

base::Status Shelf::UnmarshalJSON(std::string_view data) { return base::json::Unmarshal(data, *this); }

void WriteJson(base::json::Writer& w, const Shelf& v) {
  AdditionalWriter a;
  a.Field("name", v.Name);
  if (v.Top) a.Field("top", *v.Top);
  a.Rest(v.AdditionalProperties);
  a.Finish(w);
}

void ReadJson(base::json::Decoder& d, const base::json::Value& x, Shelf& out) {
  AdditionalReader r(d, x);
  r.Field("name", out.Name);
  r.Field("top", out.Top);
  r.Rest(out.AdditionalProperties);
}

base::Result<Item> Thing::AsItem() const {
  return UnionAs<Item>(union_);
}

base::Status Thing::FromItem(const Item& v) {
  Kind = "item";
  return UnionFrom(union_, v);
}

base::Status Thing::MergeItem(const Item& v) {
  Kind = "item";
  return UnionMerge(union_, v);
}

base::Result<Box> Thing::AsBox() const {
  return UnionAs<Box>(union_);
}

base::Status Thing::FromBox(const Box& v) {
  Kind = "box";
  return UnionFrom(union_, v);
}

base::Status Thing::MergeBox(const Box& v) {
  Kind = "box";
  return UnionMerge(union_, v);
}

base::Result<std::string> Thing::Discriminator() const {
  return UnionDiscriminator(union_, "kind");
}

base::Result<std::variant<Item, Box>> Thing::ValueByDiscriminator() const {
  ASSIGN_OR_RETURN(std::string value, Discriminator());
  if (value == "item") {
    ASSIGN_OR_RETURN(Item v, AsItem());
    return std::variant<Item, Box>(std::in_place_type<Item>, std::move(v));
  }
  if (value == "box") {
    ASSIGN_OR_RETURN(Box v, AsBox());
    return std::variant<Item, Box>(std::in_place_type<Box>, std::move(v));
  }
  return base::Fail(UnknownDiscriminator(value));
}

base::Result<std::string> Thing::MarshalJSON() const {
  return UnionMarshal(union_, {{"kind", &Kind}, {"id", &Id}});
}

base::Status Thing::UnmarshalJSON(std::string_view data) {
  return UnionUnmarshal(data, union_, {{"kind", &Kind}, {"id", &Id}});
}

void WriteJson(base::json::Writer& w, const Thing& v) { WriteMarshaled(w, v.MarshalJSON()); }

void ReadJson(base::json::Decoder& d, const base::json::Value& x, Thing& out) {
  UnionRead(d, x, out.union_, {{"kind", &out.Kind}, {"id", &out.Id}});
}

}  // namespace apiclient::client
