/*
 * Registers the checksum and the Base64 and Base32 functions, which all turn one string into
 * another, from a table of names and function pointers.
 */
#include "templatefuncs/ext/encodings.hpp"

#include "templatefuncs/convert.hpp"
#include "templatefuncs/internal.hpp"

namespace templatefuncs {

void AddEncodingFuncs(base::tmpl::FuncMap& m) {
  using Args = std::span<const Value>;
  using base::Result;
  const auto S = base::tmpl::StringParam();
  // The decoders give their error text as the result.
  const std::pair<const char*, std::string (*)(std::string_view)> text_funcs[] = {
      {"sha1sum", ext::Sha1Sum},       {"sha256sum", ext::Sha256Sum}, {"sha512sum", ext::Sha512Sum},
      {"adler32sum", ext::Adler32Sum}, {"b64enc", ext::B64Enc},       {"b64dec", ext::B64Dec},
      {"b32enc", ext::B32Enc},         {"b32dec", ext::B32Dec},
  };
  for (const auto& [name, fn] : text_funcs) {
    // The pointer is captured by value because the handler is called after this loop and its table
    // are gone.
    m.Add(name, {S}, std::nullopt, [fn](Args a) -> Result<Value> { return Value::String(fn(a[0].str())); });
  }
}

}  // namespace templatefuncs
