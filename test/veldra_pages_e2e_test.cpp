// veldra's pages as the program runs them: the replacement templates in the
// home directory, and the desktop opener (a stand-in on PATH).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "test/harness/runner.hpp"
#include "test/harness/temp_dir.hpp"

namespace {

using harness::RunResult;

RunResult Veldra(const harness::TempDir& dir, std::vector<std::string> args, std::string stdin_data = "") {
  return harness::Run(harness::ProgramPath("veldra"),
                      {.args = std::move(args),
                       .env = {{"PATH", dir.path() + "/bin:/usr/bin:/bin"}, {"TMPDIR", dir.path() + "/tmp"}},
                       .stdin_data = std::move(stdin_data),
                       .home = dir.path() + "/home"});
}

// A stand-in opener that records its arguments and talks on both streams.
void WriteOpener(const harness::TempDir& dir) {
  const std::string opener =
      dir.Write("bin/xdg-open",
                "#!/bin/sh\n"
                "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$HOME/../opened\"; done\n"
                "echo opener-output\n"
                "echo opener-diagnostics >&2\n");
  chmod(opener.c_str(), 0755);
  std::filesystem::create_directories(dir.path() + "/tmp");
}

TEST(VeldraPages, AnEmptyReplacementGetsTheBuiltInPage) {
  harness::TempDir dir;
  WriteOpener(dir);
  dir.Write("home/veldra-render-csv-template.html.tmpl", "");
  dir.Write("home/veldra-render-tree-template.html.tmpl", "<p>{{with .root}}{{.name}}{{end}}</p>\n");
  const std::string call =
      R"({"name":"render_data_as_tree_in_browser","arguments":{"root":{"name":"<b>x</b>","class":"org"}}})";
  RunResult r = Veldra(dir, {"rpc", "tools/call", "--stdin"}, call);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Standard output carries only the answer, whatever the opener prints.
  nlohmann::json answer = nlohmann::json::parse(r.out);
  EXPECT_EQ(answer["result"]["content"][0]["text"], "browser was opened");
  EXPECT_NE(r.err.find("opener-output"), std::string::npos) << r.err;

  const std::string table = dir.Read("home/veldra-render-csv-template.html.tmpl");
  EXPECT_NE(table.find("placeholder=\"Filter table...\""), std::string::npos);
  EXPECT_NE(table.find("const csvData = {{toRawJsonJs .}};"), std::string::npos);

  // The opener got the page's URL as its one argument; the page came from
  // the replacement template.
  const std::string opened = dir.Read("opened");
  ASSERT_TRUE(opened.starts_with("[file://" + dir.path() + "/tmp/browser.")) << opened;
  ASSERT_TRUE(opened.ends_with(".html]\n")) << opened;
  const std::string page =
      dir.Read(opened.substr(8 + dir.path().size() + 1, opened.size() - 8 - dir.path().size() - 3));
  EXPECT_EQ(page, "<p>&lt;b&gt;x&lt;/b&gt;</p>\n");
}

TEST(VeldraPages, AReplacementThatDoesNotParseStopsTheSession) {
  harness::TempDir dir;
  WriteOpener(dir);
  dir.Write("home/veldra-render-graph-template.html.tmpl", "<p>{{.nodes | nosuch}}</p>");
  RunResult r = Veldra(dir, {"mcp"}, "");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.ends_with("Error: template: :1: function \"nosuch\" not defined\n")) << r.err;
}

}  // namespace
