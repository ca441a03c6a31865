#include "templatefuncs/ext/urls.hpp"

#include "templatefuncs/convert.hpp"
#include "templatefuncs/internal.hpp"

namespace templatefuncs {

void AddUrlFuncs(base::tmpl::FuncMap& m) {
  using Args = std::span<const Value>;
  using base::Result;
  m.Add("urlParse", {base::tmpl::StringParam()}, std::nullopt, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(auto parts, ext::UrlParse(a[0].str()));
    std::map<std::string, Value, std::less<>> out;
    for (auto& [key, text] : parts) out.emplace(key, Value::String(std::move(text)));
    return Value::Map(std::move(out));
  });
  // Missing keys are empty; a key that holds null is no text, and fails as
  // any other value that is not text does. "hostname" is not read.
  m.Add("urlJoin", {base::tmpl::MapParam()}, std::nullopt, [](Args a) -> Result<Value> {
    std::map<std::string, std::string> parts;
    if (a[0].IsNil()) return TextOrFail(ext::UrlJoin(parts));
    for (const char* key : {"scheme", "host", "path", "query", "opaque", "fragment", "userinfo"}) {
      const auto& entries = a[0].map().entries;
      auto it = entries.find(std::string_view(key));
      if (it == entries.end()) continue;
      if (it->second.kind() != Kind::kString) {
        return base::Fail(Fail(std::string("unable to parse ") + key + " key, must be of type string, but " +
                               base::tmpl::KindName(it->second) + " found"));
      }
      parts.emplace(key, it->second.str());
    }
    return TextOrFail(ext::UrlJoin(parts));
  });
}

}  // namespace templatefuncs
