// The body of one answer of the service, as the client reads it into its
// records: reading straight from the text gives the same record and the same
// error as reading through a tree of values, whatever the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "apiclient/client/apps.hpp"
#include "apiclient/client/shared.hpp"
#include "base/json/json.hpp"

namespace {

// `tree` is the text parsed, or its error.
template <class T>
void ExpectSame(std::string_view text, const base::Result<base::json::Value>& tree,
                const base::json::DecodeOptions& opts) {
  T through_tree{};
  const base::Status want =
      tree ? base::json::Decode(*tree, through_tree, opts) : base::Status(base::Fail(tree.error()));
  T from_text{};
  const base::Status got = base::json::Unmarshal(text, from_text, opts);
  if (got.has_value() != want.has_value()) std::abort();
  if (!got && got.error().Message() != want.error().Message()) std::abort();
  if (!(from_text == through_tree)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  namespace client = apiclient::client;
  const base::Result<base::json::Value> tree = base::json::Parse(text);
  // Either rule for unknown keys, as the input's length picks.
  const base::json::DecodeOptions opts{.disallow_unknown_fields = (size & 1) != 0};
  ExpectSame<client::EnvironmentResponse>(text, tree, opts);
  ExpectSame<std::vector<client::EnvironmentResponse>>(text, tree, opts);
  ExpectSame<client::TarvexErrorResponse>(text, tree, opts);
  // Records that keep unknown keys are read through a tree inside this one.
  ExpectSame<client::ModuleDeltasResponse>(text, tree, opts);
  return 0;
}
