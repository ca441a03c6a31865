// Logged bodies come from the service and from users: masking must never
// crash, and a JSON body must stay JSON with every secret gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/json/parse.hpp"
#include "internal/rest/mask.hpp"

namespace {

// False when a secret member still holds something other than the mask.
bool Clean(const nlohmann::json& v) {
  if (v.is_array()) {
    for (const auto& item : v) {
      if (!Clean(item)) return false;
    }
  }
  if (!v.is_object()) return true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (tvx::rest::IsSecretKey(it.key()) && *it != std::string(tvx::rest::kMask)) return false;
    if (!Clean(*it)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  std::string masked = tvx::rest::MaskBody(body);
  auto before = base::json::Parse(body);
  if (!before) {
    if (masked != body) std::abort();
    return 0;
  }
  auto after = base::json::Parse(masked);
  if (!after || !Clean(*after)) std::abort();
  return 0;
}
