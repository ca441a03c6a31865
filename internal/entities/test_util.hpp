// Decoding records from JSON text in tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/json/decode.hpp"

namespace tvx::entities::testing {

// The record read from `json`; fails the test when it does not decode.
template <class T>
T Decoded(std::string_view json) {
  T out{};
  base::Status st = base::json::Unmarshal(json, out);
  EXPECT_TRUE(st.has_value()) << json << ": " << st.error().Message();
  return out;
}

// The decoding error's text, or "" when `json` decodes.
template <class T>
std::string DecodeError(std::string_view json, base::json::DecodeOptions opts = {}) {
  T out{};
  base::Status st = base::json::Unmarshal(json, out, opts);
  return st ? "" : st.error().Message();
}

}  // namespace tvx::entities::testing
