// generated from fixture/_base.yaml; do not edit
#pragma once

#include "apiclient/client/forward.hpp"

namespace apiclient::client {

struct Problem {
  static constexpr std::string_view kJsonTypeName = "client.Problem";

  std::optional<std::map<std::string, AnyValue>> Details;
  std::string Error;

  friend bool operator==(const Problem&, const Problem&) = default;
};
void WriteJson(base::json::Writer& w, const Problem& v);
void ReadJson(base::json::Decoder& d, const base::json::Value& x, Problem& out);
void ReadJson(base::json::TextDecoder& d, base::json::Node x, Problem& out);

}  // namespace apiclient::client
