// The HTML mode against the reference engine: tools/oracles/html holds a
// table of templates, one or more per place an action can land, and what the
// reference produced for each (output or error).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/tmpl/html.hpp"
#include "internal/mcp/tools/pagefuncs.hpp"

namespace veldra::tools {
namespace {

nlohmann::json Load(const std::string& file) {
  const char* src = std::getenv("TVX_SOURCE_DIR");
  std::string path = std::string(src ? src : ".") + "/tools/oracles/html/" + file;
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  std::stringstream ss;
  ss << in.rdbuf();
  return nlohmann::json::parse(ss.str());
}

TEST(HtmlOracleTest, EscapesLikeTheReference) {
  nlohmann::json table = Load("cases.json");
  nlohmann::json golden = Load("golden.json");
  base::tmpl::FuncMap funcs = PageFuncMap();
  int checked = 0;
  for (const auto& c : table.at("cases")) {
    std::string name = c.at("name");
    SCOPED_TRACE(name + ": " + c.at("template").get<std::string>());
    ASSERT_TRUE(golden.contains(name)) << "no reference output; rerun the oracle";
    const nlohmann::json& want = golden[name];
    auto t = base::tmpl::HtmlTemplate::Parse("page", c.at("template").get<std::string>(), funcs);
    base::Result<std::string> got =
        t ? t->Execute(ValueFromJson(c.contains("data") ? c["data"] : table.at("default_data")))
          : base::Result<std::string>(std::unexpected(t.error()));
    if (want.contains("error")) {
      ASSERT_FALSE(got.has_value()) << "output: " << *got;
      EXPECT_EQ(got.error().Message(), want["error"].get<std::string>());
    } else {
      ASSERT_TRUE(got.has_value()) << got.error().Message();
      EXPECT_EQ(*got, want["output"].get<std::string>());
    }
    ++checked;
  }
  EXPECT_GT(checked, 50);
}

}  // namespace
}  // namespace veldra::tools
