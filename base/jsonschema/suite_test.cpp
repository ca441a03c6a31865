// Runs the official JSON-Schema test suite as data: one test per draft over
// every required file, with the known gaps listed and explained below.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "base/jsonschema/jsonschema.hpp"

namespace base::jsonschema {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Required tests known to fail, as "file|case|test", with the reason. None
// today; an entry that starts to pass fails the run so that the list stays true.
struct Gap {
  std::string id;
  std::string reason;
};

const std::vector<Gap> kGaps2020 = {};
const std::vector<Gap> kGaps2019 = {};

std::optional<fs::path> SuiteDir() {
  const char* source = std::getenv("TVX_SOURCE_DIR");
  if (source == nullptr) return std::nullopt;
  // The shared folder sits beside the project root; in a worktree checkout, one level higher.
  for (const char* up : {"..", "../.."}) {
    fs::path p = fs::path(source) / up / "shared/reference/json-schema-test-suite";
    if (fs::is_directory(p / "tests")) return p;
  }
  return std::nullopt;
}

json ReadJson(const fs::path& p) {
  std::ifstream in(p);
  return json::parse(in);
}

std::map<std::string, json> Remotes(const fs::path& suite) {
  std::map<std::string, json> out;
  fs::path root = suite / "remotes";
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    out["http://localhost:1234/" + fs::relative(entry.path(), root).generic_string()] =
        ReadJson(entry.path());
  }
  return out;
}

struct Outcome {
  int total = 0;
  int passed = 0;
  std::vector<std::string> failures;  // ids with details
  std::set<std::string> failed_ids;
};

void RunFile(const fs::path& file, const std::string& label, Draft draft,
             const std::map<std::string, json>& remotes, Outcome* outcome) {
  json cases = ReadJson(file);
  for (const json& c : cases) {
    Compiler compiler;
    compiler.SetDefaultDraft(draft);
    for (const auto& [uri, doc] : remotes) {
      (void)compiler.AddResource(uri, doc);
    }
    auto schema = compiler.Compile("", c["schema"]);
    for (const json& t : c["tests"]) {
      ++outcome->total;
      std::string id =
          label + "|" + c["description"].get<std::string>() + "|" + t["description"].get<std::string>();
      bool want = t["valid"].get<bool>();
      std::string detail;
      bool ok;
      if (!schema) {
        ok = false;
        detail = "compile error: " + schema.error().Message();
      } else {
        Status st = schema->Validate(t["data"]);
        ok = st.has_value() == want;
        if (schema->IsValid(t["data"]) != st.has_value()) {
          ok = false;
          detail = "IsValid and Validate disagree";
        } else if (!ok) {
          detail = want ? "rejected: " + st.error().Message() : "accepted";
        }
      }
      if (ok) {
        ++outcome->passed;
      } else {
        outcome->failed_ids.insert(id);
        outcome->failures.push_back(id + " -- " + detail);
      }
    }
  }
}

Outcome RunFolder(const fs::path& dir, const std::string& prefix, Draft draft,
                  const std::map<std::string, json>& remotes) {
  Outcome outcome;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) RunFile(f, prefix + f.filename().string(), draft, remotes, &outcome);
  return outcome;
}

void RunDraft(const std::string& name, Draft draft, const std::vector<Gap>& gaps) {
  auto suite = SuiteDir();
  if (!suite) GTEST_SKIP() << "the JSON-Schema test suite is not beside the source tree";
  auto remotes = Remotes(*suite);
  fs::path dir = *suite / "tests" / name;
  Outcome required = RunFolder(dir, "", draft, remotes);

  std::set<std::string> known;
  for (const Gap& g : gaps) {
    known.insert(g.id);
  }
  for (const std::string& f : required.failures) {
    std::string id = f.substr(0, f.find(" -- "));
    EXPECT_TRUE(known.count(id)) << "unexpected failure: " << f;
  }
  for (const std::string& id : known) {
    EXPECT_TRUE(required.failed_ids.count(id)) << "listed as a gap but passes: " << id;
  }
  std::printf("%s: %d of %d required tests pass (%.2f%%)\n", name.c_str(), required.passed, required.total,
              100.0 * required.passed / required.total);
  EXPECT_GE(required.passed * 100, required.total * 99);

  // The optional folder is informative only. What fails there, by design:
  // "dependencies" (a keyword of older drafts, split into dependentRequired
  // and dependentSchemas since 2019-09) and the format-assertion vocabulary
  // ("format" only annotates). optional/format is not run for the same reason.
  Outcome optional = RunFolder(dir / "optional", "optional/", draft, remotes);
  std::printf("%s optional (not required): %d of %d pass\n", name.c_str(), optional.passed, optional.total);
  if (std::getenv("TVX_SUITE_VERBOSE") != nullptr) {
    for (const std::string& f : optional.failures) std::printf("  optional: %s\n", f.c_str());
  }
}

TEST(JsonSchemaSuite, Draft2020_12) { RunDraft("draft2020-12", Draft::kDraft2020_12, kGaps2020); }

TEST(JsonSchemaSuite, Draft2019_09) { RunDraft("draft2019-09", Draft::kDraft2019_09, kGaps2019); }

}  // namespace
}  // namespace base::jsonschema
