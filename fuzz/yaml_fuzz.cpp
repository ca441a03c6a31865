// Any input must give documents or an error, never a crash, hang or runaway
// allocation; whatever converts and emits must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/yaml/convert.hpp"
#include "base/yaml/emit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (base::yaml::Rules rules : {base::yaml::Rules::kYaml11, base::yaml::Rules::kCore}) {
    base::yaml::Options o;
    o.rules = rules;
    auto docs = base::yaml::DocumentsToJson(text, o);
    if (!docs) continue;
    for (const nlohmann::json& doc : *docs) {
      auto out = base::yaml::Emit(doc);
      if (!out) continue;
      // Distinct keys of invalid UTF-8 may print alike; the last of them wins.
      o.duplicate_keys = base::yaml::DuplicateKeys::kLastWins;
      auto back = base::yaml::FirstDocumentToJson(*out, o);
      if (!back) std::abort();
    }
  }
  return 0;
}
