/*
 * Checks the YAML readers against real files in a temporary directory: how paths are resolved,
 * what empty or wrongly shaped documents give, and the exact failure texts.
 */
#include "internal/yaml/yaml.hpp"

#include <gtest/gtest.h>

#include "internal/entities/entities.hpp"
#include "internal/files/path.hpp"
#include "test/harness/temp_dir.hpp"

namespace tvx::yaml {
namespace {

TEST(ReadAndParseYamlFile, PathsAndDocuments) {
  harness::TempDir dir;
  // No `sub` directory is written, so the path with `./sub/../` below has to be cleaned before the
  // file is opened. The key `other` is unknown to the record and must not make decoding fail.
  dir.Write("conf/x.yaml", "specFile: a.yaml\nimage: img\nother: 1\n---\nspecFile: b.yaml\n");
  dir.Write("conf/empty.yaml", "");

  // Relative to the base directory, cleaned; only the first document counts.
  auto elem =
      ReadAndParseYamlFile<entities::ScoreDeployConfigWorkloadsElem>(dir.path() + "/conf", "./sub/../x.yaml");
  ASSERT_TRUE(elem) << elem.error().Message();
  EXPECT_EQ(elem->SpecFile, "a.yaml");
  EXPECT_EQ(elem->Image, std::optional<std::string>("img"));

  // An absolute path is read as it is.
  auto abs = ReadAndParseYamlFile<nlohmann::json>("elsewhere", dir.path() + "/conf/x.yaml");
  ASSERT_TRUE(abs);
  EXPECT_EQ(abs->at("other"), 1);

  // An empty file parses to null, which the reader turns into an empty object for a JSON target.
  auto empty = ReadAndParseYamlFile<nlohmann::json>(dir.path(), "conf/empty.yaml");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, nlohmann::json::object());

  auto missing = ReadAndParseYamlFile<nlohmann::json>(dir.path() + "/conf", "nope.yaml");
  ASSERT_FALSE(missing);
  const std::string joined = dir.path() + "/conf/nope.yaml";
  EXPECT_EQ(missing.error().Message(),
            "failed to read " + joined + ": open " + joined + ": no such file or directory");
  // The not-found cause must stay recognisable through the added "failed to read" text.
  EXPECT_TRUE(files::IsNotExist(missing.error()));

  dir.Write("conf/list.yaml", "- a\n");
  auto wrong = ReadAndParseYamlFile<entities::ScoreDeployConfigWorkloadsElem>(dir.path(), "conf/list.yaml");
  ASSERT_FALSE(wrong);
  // Only the start of the message is compared, since the decoder's own words follow it.
  EXPECT_EQ(wrong.error().Message().rfind("failed to unmarshal file: " + dir.path() + "/conf/list.yaml: ", 0),
            0u);
}

TEST(OptReadAndParseYamlFile, AbsentOrRead) {
  // The base directory does not exist, so success here shows that no read is tried without a path.
  auto none = OptReadAndParseYamlFile<nlohmann::json>("/nonexistent", std::nullopt);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  auto missing = OptReadAndParseYamlFile<nlohmann::json>("/nonexistent", std::string("x.yaml"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Message(),
            "failed to read /nonexistent/x.yaml: open /nonexistent/x.yaml: no such file or directory");
}

}  // namespace
}  // namespace tvx::yaml
