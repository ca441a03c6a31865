// The generator against a small fixture description with its output kept
// as golden files, the description faults it refuses, and the project's own
// description. TVX_UPDATE_GOLDEN=1 rewrites the golden files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/apigen/emit.hpp"
#include "tools/apigen/load.hpp"

namespace apigen {
namespace {

namespace fs = std::filesystem;

// TVX_SOURCE_DIR names the root of the source tree. Without it the paths resolve against the
// current directory, so the tests must then be started from that root.
fs::path SourceDir() {
  const char* dir = std::getenv("TVX_SOURCE_DIR");
  return dir ? fs::path(dir) : fs::path(".");
}

// A file that cannot be opened reads as "", not as an error, so a missing golden file shows up
// below as a difference. Binary mode keeps line endings as they are on disk.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every .yaml file of `dir`, named relative to `base` as the build names them.
std::vector<SourceFile> Files(const fs::path& dir, const fs::path& base) {
  std::vector<SourceFile> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".yaml")
      files.push_back({fs::relative(e.path(), base).string(), Read(e.path())});
  }
  // A directory is iterated in no specified order; sorting keeps the order of areas, and so the
  // generated text, the same on every machine.
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  return files;
}

TEST(Apigen, FixtureMatchesGoldenOutput) {
  fs::path testdata = SourceDir() / "tools/apigen/testdata";
  base::Result<Description> d = LoadDescription(Files(testdata / "fixture", testdata));
  ASSERT_TRUE(d) << d.error().Message();
  base::Result<std::map<std::string, std::string>> out = Emit(*d);
  ASSERT_TRUE(out) << out.error().Message();
  fs::path golden = testdata / "golden";
  // Being set is enough: even an empty value or 0 rewrites the files. This comes after loading and
  // emitting have succeeded, so a failing generator leaves the old golden files in place. Removing
  // the directory first drops files that are no longer generated.
  if (std::getenv("TVX_UPDATE_GOLDEN")) {
    fs::remove_all(golden);
    fs::create_directories(golden);
    // Each stream is a temporary that closes at the end of its statement, so the comparison below
    // reads complete files.
    for (const auto& [name, text] : *out) std::ofstream(golden / name, std::ios::binary) << text;
  }
  std::set<std::string> on_disk;
  for (const auto& e : fs::directory_iterator(golden)) on_disk.insert(e.path().filename().string());
  std::set<std::string> made;
  for (const auto& [name, text] : *out) {
    made.insert(name);
    EXPECT_EQ(text, Read(golden / name)) << name << " differs from its golden file";
  }
  // The loop above visits only generated names. Comparing the sets also catches a stale golden
  // file, such as one left by an area that has been removed.
  EXPECT_EQ(made, on_disk);
}

// What loading and emitting one file "a.yaml" fails with ("" when they do not).
std::string Failure(const std::string& yaml) {
  // The fixed file name makes "a" the expected area and starts the positions in the messages.
  base::Result<Description> d = LoadDescription({{"a.yaml", yaml}});
  if (!d) return d.error().Message();
  base::Result<std::map<std::string, std::string>> out = Emit(*d);
  return out ? std::string() : out.error().Message();
}

TEST(Apigen, RefusesFaultyDescriptions) {
  struct Case {
    std::string name;
    std::string yaml;
    std::string error;
  };
  // Left open inside the operation's braces: each case appends the remaining keys and the closing
  // "}".
  const std::string op = "area: a\noperations:\n  - {name: Op, method: GET, path: /x, ";
  const Case cases[] = {
      {"misspelt key", "area: a\nmodels:\n  - {name: M, fields: [{key: k, type: string, presense: omit}]}\n",
       "a.yaml:3:47: unknown key \"presense\" in a field"},
      {"unknown type", "area: a\nmodels:\n  - {name: M, fields: [{key: k, type: Nope}]}\n",
       "a.yaml:3:24: unknown type \"Nope\""},
      {"malformed type", "area: a\nmodels:\n  - {name: M, fields: [{key: k, type: \"list<string\"}]}\n",
       "malformed type \"list<string\""},
      {"model twice", "area: a\nmodels:\n  - {name: M, enum: []}\n  - {name: M, enum: []}\n",
       "a.yaml:4:5: model M declared twice"},
      {"wrong area", "area: b\n", "a.yaml:1:7: the area of a.yaml is \"a\""},
      {"answers out of order",
       op + "responses: [{status: 404, type: string}, {status: 200, type: string}]}\n",
       "answers go in ascending order of status, JSON before YAML"},
      {"two JSON answers without media",
       op + "responses: [{status: 200, type: string}, {status: 200, type: string}]}\n",
       "two JSON answers of one status compare their media types exactly"},
      {"deepObject of a string",
       op + "params: [{name: q, type: string, style: deepObject}], responses: []}\n",
       "a deepObject parameter is a map of strings"},
      {"header of an integer", op + "params: [{name: H, type: integer, in: header}], responses: []}\n",
       "a header parameter is a string"},
      {"path parameter not in the path", op + "pathParams: {id: integer}, responses: []}\n",
       "no path parameter \"id\" in /x"},
      {"parameter inside a segment",
       "area: a\noperations:\n  - {name: Op, method: GET, path: \"/x{id}\", responses: []}\n",
       "a path parameter fills a whole segment"},
      {"unknown variant",
       "area: a\nmodels:\n  - {name: U, union: {base: [{key: t}], discriminator: t, variants: {x: Nope}}}\n",
       "unknown variant \"Nope\""},
      {"record holding itself", "area: a\nmodels:\n  - {name: M, fields: [{key: m, type: M}]}\n",
       "M holds itself by value"},
      {"time in a list", "area: a\nmodels:\n  - {name: M, fields: [{key: t, type: \"list<time>\"}]}\n",
       "a time is written only as a field or a parameter"},
  };
  for (const Case& c : cases) {
    // The expected error may be any part of the message. A description that is wrongly accepted
    // yields "", which contains none of them, so it fails too.
    EXPECT_NE(Failure(c.yaml).find(c.error), std::string::npos) << c.name << ": " << Failure(c.yaml);
  }
}

TEST(Apigen, TheProjectsDescription) {
  base::Result<Description> d = LoadDescription(Files(SourceDir() / "api", SourceDir()));
  ASSERT_TRUE(d) << d.error().Message();
  int ops = 0, slots = 0, raw = 0;
  for (const Area& a : d->areas) {
    for (const Operation& op : a.operations) {
      ++ops;
      // Slots count the sending methods of one client interface, as SendSigs makes them: a JSON
      // body gives both the plain and the WithBody form, while no body or a raw body gives one.
      slots += op.body_kind == Operation::BodyKind::kJson ? 2 : 1;
      raw += op.body_kind == Operation::BodyKind::kRaw ? 1 : 0;
    }
  }
  EXPECT_EQ(ops, 216);
  // 216 operations plus a second form for each of the 76 with a JSON body make 292. Adding or
  // removing an operation in the description means updating these totals.
  EXPECT_EQ(slots, 292);
  EXPECT_EQ(raw, 3);
  // Only success is checked here, not the text. It includes the check that no area headers include
  // one another in a cycle.
  EXPECT_TRUE(Emit(*d));
}

// Separators vanish and the letter after each is capitalised, as is the first; capitals already
// inside a name stay.
TEST(Apigen, MemberNames) {
  EXPECT_EQ(MemberName("target_def_version_id"), "TargetDefVersionId");
  EXPECT_EQ(MemberName("guresid"), "Guresid");
  EXPECT_EQ(MemberName("containerStatuses"), "ContainerStatuses");
  EXPECT_EQ(MemberName("Idempotency-Key"), "IdempotencyKey");
  EXPECT_EQ(MemberName("a.b$c d"), "ABCD");
  // The directory, leading underscore and extension are dropped; the generated files take this
  // name, as in shared.hpp.
  EXPECT_EQ(AreaName("api/_shared.yaml"), "shared");
}

}  // namespace
}  // namespace apigen
