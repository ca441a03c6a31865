// Runs the table of tools/oracles/driver against the outputs that the
// reference engine, functions and YAML reader give for it, compared as the
// printed YAML. A case may carry its own "yaml" or "error" where this system
// deliberately differs (see the "why" of such a case).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/yaml/emit.hpp"
#include "drivers/drivers.hpp"

namespace drivers {
namespace {

Json Load(const std::string& file) {
  const char* src = std::getenv("TVX_SOURCE_DIR");
  std::string path = std::string(src ? src : ".") + "/tools/oracles/driver/" + file;
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  std::stringstream ss;
  ss << in.rdbuf();
  return Json::parse(ss.str());
}

TEST(DriverOracle, MatchesReferenceOutputs) {
  Json cases = Load("cases.json").at("cases");
  Json golden = Load("golden.json");
  int checked = 0;
  for (const Json& c : cases) {
    std::string name = c.at("name");
    SCOPED_TRACE(name);
    Json want = c.contains("yaml") || c.contains("error") ? c : golden.value(name, Json());
    ASSERT_FALSE(want.is_null()) << "no reference output; rerun the oracle";
    Inputs in{.GUResID = c.value("id", ""),
              .Type = c.value("type", ""),
              .Resource = c.value("resource", Json::object()),
              .Driver = {.Values = c.value("values", Json::object()),
                         .Secrets = c.value("secrets", Json::object())},
              .Cookie = c.value("cookie", Json())};
    base::Result<Outputs> out = GenerateDriverOutput(in);
    base::Result<std::string> got =
        out ? base::yaml::Emit(driverOutputsToMap(*out)) : base::Fail(out.error());
    if (want.contains("error")) {
      ASSERT_FALSE(got.has_value()) << *got;
      EXPECT_EQ(got.error().Message(), want["error"].get<std::string>());
    } else {
      ASSERT_TRUE(got.has_value()) << got.error().Message();
      EXPECT_EQ(*got, want["yaml"].get<std::string>());
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace drivers
