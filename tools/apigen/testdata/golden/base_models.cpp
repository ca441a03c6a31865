// generated from fixture/_base.yaml; do not edit
#include "apiclient/client/base.hpp"

#include "apiclient/client/runtime.hpp"

namespace apiclient::client {

using namespace rt;  // NOLINT: the runtime that every definition below calls

void WriteJson(base::json::Writer& w, const Problem& v) {
  w.BeginObject();
  w.FieldOmitEmpty("details", v.Details);
  w.Field("error", v.Error);
  w.EndObject();
}

namespace {
constexpr std::string_view kProblemKeys[] = {"details", "error"};
template <class D, class V>
void ReadFields(D& d, const V& x, Problem& out) {
  d.ReadObject(x, Problem::kJsonTypeName, kProblemKeys, [&](size_t field, const auto& v) {
    switch (field) {
      case 0: d.Read(v, out.Details); break;
      case 1: d.Read(v, out.Error); break;
    }
  });
}
}  // namespace

void ReadJson(base::json::Decoder& d, const base::json::Value& x, Problem& out) { ReadFields(d, x, out); }
void ReadJson(base::json::TextDecoder& d, base::json::Node x, Problem& out) { ReadFields(d, x, out); }

}  // namespace apiclient::client
