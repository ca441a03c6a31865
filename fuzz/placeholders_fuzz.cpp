// Parses the input as a placeholder path and substitutes it as a text, in a
// list and in a map against a small substitution map. Any crash, leak or
// sanitizer report is a bug; errors are fine.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "placeholders/placeholders.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  static const placeholders::SubstitutionMap subs = {
      {"context/app/id", "app"},
      {"context/res/id", "shared.id"},
      {"context/res/class", "default"},
      {"resources/dns.default#shared.id/outputs", {{"host", "h"}, {"n", nullptr}, {"l", {1, "x"}}}},
      {"ref", "app/.x"},
      {"num", 5},
  };
  (void)placeholders::ParsePlaceholder(text);
  for (bool keep : {false, true}) {
    (void)placeholders::SubstituteInString(text, subs, keep);
    nlohmann::json tree = {{"s", std::string(text)}, {"l", {std::string(text), {{"m", std::string(text)}}}}};
    (void)placeholders::SubstituteInMap(tree, subs, keep);
  }
  return 0;
}
