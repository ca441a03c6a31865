// Runs the table of tools/oracles/tmpl against the reference outputs
// recorded there. A case may carry its own expectation where the behaviour
// specified for this system differs from the reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/tmpl/template.hpp"
#include "templatefuncs/templatefuncs.hpp"

namespace templatefuncs {
namespace {

using base::tmpl::Value;

// Converts a parsed JSON tree to a template value by recursion: objects and arrays convert their
// children first, then wrap the finished container.
Value FromJson(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::object: {
      std::map<std::string, Value, std::less<>> m;
      for (auto it = j.begin(); it != j.end(); ++it) m[it.key()] = FromJson(it.value());
      return Value::Map(std::move(m));
    }
    case nlohmann::json::value_t::array: {
      std::vector<Value> l;
      for (const auto& e : j) l.push_back(FromJson(e));
      return Value::List(std::move(l));
    }
    case nlohmann::json::value_t::string:
      return Value::String(j.get<std::string>());
    case nlohmann::json::value_t::boolean:
      return Value::Bool(j.get<bool>());
    // The parser stores 5 as unsigned and -5 as signed, and both must become the same Int kind;
    // 5.0 arrives as a float and stays one.
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return Value::Int(j.get<int64_t>());
    case nlohmann::json::value_t::number_float:
      return Value::Float(j.get<double>());
    case nlohmann::json::value_t::null:
      return Value::Null();
    default:
      return Value();
  }
}

nlohmann::json Load(const std::string& file) {
  // Without the variable the path is relative to the working directory, as in
  // ./tools/oracles/tmpl/cases.json.
  const char* src = std::getenv("TVX_SOURCE_DIR");
  std::string path = std::string(src ? src : ".") + "/tools/oracles/tmpl/" + file;
  std::ifstream in(path);
  // This records the failing path but does not stop; the empty text then makes parse throw, which
  // ends the test.
  EXPECT_TRUE(in.good()) << path;
  std::stringstream ss;
  ss << in.rdbuf();
  return nlohmann::json::parse(ss.str());
}

TEST(OracleTest, MatchesReferenceOutputs) {
  nlohmann::json table = Load("cases.json");
  const nlohmann::json& cases = table.at("cases");

  nlohmann::json golden = Load("golden.json");
  base::tmpl::FuncMap funcs = TxtFuncMap();
  int checked = 0;
  for (const auto& c : cases) {
    std::string name = c.at("name");
    SCOPED_TRACE(name);
    nlohmann::json want;
    // A case's own expectation wins, and golden is not consulted for it, so such a case needs no
    // recorded entry.
    if (c.contains("output") || c.contains("error")) {
      want = c;
    } else {
      // ASSERT leaves the whole test here, so the cases after this one do not run.
      ASSERT_TRUE(golden.contains(name)) << "no reference output; rerun the oracle";
      want = golden[name];
    }
    // Built afresh for every case: templates may change the maps they are given.
    Value data = FromJson(c.contains("data") ? c["data"] : table.at("default_data"));
    auto t = base::tmpl::Template::Parse("t", c.at("template").get<std::string>(), funcs);
    // A parse error is folded into the same result as an execution error, so an expected message
    // may come from either stage.
    base::Result<std::string> got =
        t ? t->Execute(data) : base::Result<std::string>(std::unexpected(t.error()));
    if (want.contains("error")) {
      EXPECT_FALSE(got.has_value()) << "output: " << (got ? *got : "");
      if (!got) {
        EXPECT_EQ(got.error().Message(), want["error"].get<std::string>());
      }
    } else {
      // The streamed message is evaluated only when the check fails, which is exactly when error()
      // may be read.
      EXPECT_TRUE(got.has_value()) << got.error().Message();
      if (got) {
        EXPECT_EQ(*got, want["output"].get<std::string>());
      }
    }
    ++checked;
  }
  // Guards against an empty case table passing without testing anything.
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace templatefuncs
