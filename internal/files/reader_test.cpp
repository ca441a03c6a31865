/*
 * Runs a FileReader over files in a temporary directory and over a string stream that plays
 * standard input. Most tests write their files, call the fixture's Read, which turns relative
 * names into paths in that directory, and compare the flattened output of Ids and Texts with
 * literal lists, so the order of entities and errors is checked along with their content. The last
 * tests call ReadFile and the typed readers directly.
 */
#include "internal/files/reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "internal/entities/entities.hpp"
#include "internal/files/path.hpp"
#include "test/harness/temp_dir.hpp"

namespace tvx::files {
namespace {

using Strings = std::vector<std::string>;

// Ends in a line break, so a test can append "---\n" and another document straight after it.
const char* const kApp = "apiVersion: v\nkind: Application\nmetadata: {id: shop}\nentity: {name: Shop}\n";
const char* const kEnv =
    "apiVersion: v\nkind: Environment\nmetadata: {id: dev}\nentity: {name: Dev, type: development}\n";

// Keeps the order of the result, which the ordering tests rely on. A parent that the metadata
// leaves out shows as "-": kEnv names neither organisation nor application and gives "Environment
// /orgs/-/apps/-/envs/dev".
Strings Ids(const ReadResult& r) {
  Strings out;
  for (const auto& e : r.entities) out.push_back(e->GetKind() + " " + e->GetFullID());
  return out;
}

Strings Texts(const ReadResult& r) {
  Strings out;
  for (const auto& e : r.errors) out.push_back(e.Message());
  return out;
}

class ReaderTest : public ::testing::Test {
 protected:
  // Takes the paths by value because it rewrites them in place. "-" stays as it is, since the
  // reader takes it for the input stream and not for a file name.
  ReadResult Read(Strings paths, bool allow_dirs = true) {
    for (std::string& p : paths) {
      if (p != "-") p = dir_.path() + "/" + p;
    }
    return reader_->ReadYAMLFiles(paths, allow_dirs);
  }
  std::string Path(std::string_view rel) { return dir_.path() + "/" + std::string(rel); }

  harness::TempDir dir_;
  // Has to stay above reader_: members are initialised in declaration order, and reader_ is built
  // from this stream. Tests fill it after that, and the reader still sees the new text.
  std::istringstream in_;
  std::shared_ptr<FileReader> reader_ = NewFileReader(in_);
};

TEST_F(ReaderTest, DocumentsInFileAndDocumentOrder) {
  dir_.Write("a.yaml", std::string(kApp) + "---\n" + kEnv);
  // The two separators open with empty documents, which add neither an entity nor an error.
  dir_.Write("b.yaml", std::string("---\n---\n") + kEnv);
  in_.str(std::string(kApp));
  ReadResult r = Read({"b.yaml", "-", "a.yaml", "-"});
  // By source: b.yaml gives the first Environment, the first "-" the first Application, and a.yaml
  // the last two. The second "-" adds nothing because the stream is already drained.
  EXPECT_EQ(Ids(r), (Strings{"Environment /orgs/-/apps/-/envs/dev", "Application /orgs/-/apps/shop",
                             "Application /orgs/-/apps/shop", "Environment /orgs/-/apps/-/envs/dev"}));
  // The streamed text is evaluated only when the check fails, so index 0 is not touched while the
  // list is empty.
  EXPECT_TRUE(r.errors.empty()) << Texts(r)[0];
}

TEST_F(ReaderTest, EmptyFilesGiveNothing) {
  dir_.Write("empty.yaml", "");
  dir_.Write("seps.yaml", "---\n---\n# only a comment\n");
  ReadResult r = Read({"empty.yaml", "seps.yaml"});
  EXPECT_TRUE(r.entities.empty());
  EXPECT_TRUE(r.errors.empty());
}

TEST_F(ReaderTest, DirectoryOneLevelInNameOrder) {
  dir_.Write("d/b.yaml", kEnv);
  dir_.Write("d/a.yml", kApp);
  dir_.Write("d/c.json", kApp);
  dir_.Write("d/sub/e.yaml", kApp);
  ReadResult r = Read({"d"});
  // a.yml comes first although b.yaml was written first. c.json is passed over for its extension,
  // and sub/e.yaml because it lies a level deeper.
  EXPECT_EQ(Ids(r), (Strings{"Application /orgs/-/apps/shop", "Environment /orgs/-/apps/-/envs/dev"}));
  EXPECT_TRUE(r.errors.empty());
  // With directories disallowed, one in the list is skipped silently and not reported as an error.
  ReadResult without = Read({"d"}, false);
  EXPECT_TRUE(without.entities.empty());
  EXPECT_TRUE(without.errors.empty());
}

// The four top-level keys are matched exactly, a key of the same length
// under another name or case does not stand in for one, and the first one
// missing in their order is the one named.
TEST_F(ReaderTest, TopLevelKeysAreMatchedExactly) {
  const struct {
    std::string_view doc, missing;
  } cases[] = {
      {"apiversion: v\nkind: Application\nmetadata: {}\nentity: {}\n", "apiVersion"},
      {"apiVersion: v\nKind: Application\nmetadata: {}\nentity: {}\n", "kind"},
      {"apiVersion: v\nkind: Application\nmetadatA: {}\nentity: {}\n", "metadata"},
      {"apiVersion: v\nkind: Application\nmetadata: {}\nentitY: {}\nextra: {}\n", "entity"},
      {"entity: {}\nmetadata: {}\nkinds: Application\napiVersion: v\n", "kind"},
      {"x: 1\n", "apiVersion"},
  };
  for (const auto& c : cases) {
    dir_.Write("doc.yaml", std::string(c.doc));
    ReadResult r = Read({"doc.yaml"});
    EXPECT_TRUE(r.entities.empty()) << c.doc;
    EXPECT_EQ(Texts(r), Strings{Path("doc.yaml") + ", document 0: top level " + std::string(c.missing) +
                                " property not present"})
        << c.doc;
  }
}

TEST_F(ReaderTest, FailuresAreCollected) {
  // Empty documents count in the numbering, so the first real one here is document 1. The valid
  // document at the end, number 6, must still come through after five failures.
  dir_.Write("docs.yaml",
             "---\n---\n"                                                    // 0: empty, skipped
             "apiVersion: v\nkind: Value\nmetadata: {key: K}\nentity: {}\n"  // 1: schema
             "---\napiVersion: v\nkind: Set\nmetadata: {}\nentity: {}\n"     // 2
             "---\nkind: 5\napiVersion: v\nmetadata: {}\nentity: {}\n"       // 3
             "---\nmetadata: {}\n"                                           // 4
             "---\napiVersion: v\nkind: Foo\nmetadata: {}\n"                 // 5
             "---\n" +
                 std::string(kApp));
  dir_.Write("broken.yaml",
             std::string(kApp) + "---\napiVersion: v\nkind: Set\nmetadata: {}\nentity: {}\n---\na: [\n");
  ReadResult r = Read({"docs.yaml", "missing.yaml", "broken.yaml"});
  EXPECT_EQ(Ids(r), Strings{"Application /orgs/-/apps/shop"});
  const std::string docs = Path("docs.yaml");
  const std::string missing = Path("missing.yaml");
  // Five errors come from docs.yaml and one each from the missing and the broken file, in argument
  // order. Asserting the count keeps the indexing below in bounds.
  ASSERT_EQ(r.errors.size(), 7u);
  Strings texts = Texts(r);
  EXPECT_EQ(texts[0], docs +
                          ", document 1: validation failed at /entity (schemas/value.yaml#/properties/entity/"
                          "required): missing properties \"description\"");
  EXPECT_EQ(texts[1], docs + ", document 2: unsupported kind");
  // The key is present but holds a number, so this is an unsupported kind and not a missing
  // property.
  EXPECT_EQ(texts[2], docs + ", document 3: unsupported kind");
  EXPECT_EQ(texts[3], docs + ", document 4: top level apiVersion property not present");
  // Foo is no known kind either, but the missing key is what gets reported: presence of the
  // top-level keys is checked before the kind.
  EXPECT_EQ(texts[4], docs + ", document 5: top level entity property not present");
  EXPECT_EQ(texts[5], missing + ": stat " + missing + ": no such file or directory");
  // rfind with position 0 can match only at the start, so this is a prefix test; the parser's line
  // number and wording after it stay open.
  EXPECT_EQ(texts[6].rfind(Path("broken.yaml") + ": failed to read: yaml: line ", 0), 0u) << texts[6];
  // A syntax error loses the whole file, the good document before it
  // included, and the bad one before it is not reported.
  const auto* broken = base::As<FileError>(r.errors.back());
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->Path, Path("broken.yaml"));
}

TEST_F(ReaderTest, FileBeyondTheLimitFailsWhateverItStartsWith) {
  // Holes after a good document: a file too large to read fails before any
  // of its documents counts.
  dir_.Write("huge.yaml", std::string(kApp));
  // Grows the file to 67108865 bytes, one past the limit. The message quotes the limit, not the
  // size.
  std::filesystem::resize_file(Path("huge.yaml"), kMaxFileBytes + 1);
  ReadResult r = Read({"huge.yaml"});
  EXPECT_TRUE(r.entities.empty());
  EXPECT_EQ(Texts(r), Strings{Path("huge.yaml") + ": failed to read: read " + Path("huge.yaml") +
                              ": larger than the limit of 67108864 bytes"});
}

TEST_F(ReaderTest, ScalarDocumentFailsItsFile) {
  dir_.Write("scalar.yaml", "just text\n");
  ReadResult r = Read({"scalar.yaml"});
  // A bare scalar is valid YAML but no mapping. The failure belongs to the file, so the text
  // carries no document number.
  EXPECT_EQ(Texts(r),
            Strings{Path("scalar.yaml") +
                    ": failed to read: yaml: unmarshal errors:\n  line 1: cannot unmarshal !!str `just text` "
                    "into map[string]interface {}"});
}

TEST_F(ReaderTest, ReadFile) {
  in_.str("from stdin");
  EXPECT_EQ(reader_->ReadFile("-").value(), "from stdin");
  // The first call consumed the stream; reading it again gives empty text, not an error.
  EXPECT_EQ(reader_->ReadFile("-").value(), "");
  dir_.Write("f.txt", "content");
  EXPECT_EQ(reader_->ReadFile(Path("f.txt")).value(), "content");
  base::Result<std::string> missing = reader_->ReadFile(Path("nope"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Message(), "open " + Path("nope") + ": no such file or directory");
}

struct Inputs {
  std::string name;
};
// The decoding hook for Inputs that the typed readers below use. The callback returns false for a
// key it doesn't handle, and such a key doesn't fail the read: "other: 1" in one.yaml is accepted.
base::Status ReadYaml(base::yaml::TypedDecoder& d, const base::yaml::Node& root, Inputs& out) {
  d.Record(root, "files.Inputs", [&](const std::string& key, const base::yaml::Node& v) {
    if (key != "name") return false;
    out.name = d.String(v).value_or("");
    return true;
  });
  return base::Ok();
}

TEST_F(ReaderTest, SingleDocument) {
  dir_.Write("one.yaml", "name: a\nother: 1\n");
  dir_.Write("two.yaml", "name: a\n---\nname: b\n");
  dir_.Write("none.yaml", "# nothing\n");
  EXPECT_EQ(ReadSingleYAMLAs<Inputs>(*reader_, Path("one.yaml")).value().name, "a");
  EXPECT_EQ(ReadSingleYAMLAs<Inputs>(*reader_, Path("two.yaml")).error().Message(),
            Path("two.yaml") + " is a multi-part YAML document. Must only contain a single document");
  // The single-document reader needs exactly one document, so none is an error as well, while
  // ReadYAMLAs answers the same file with an empty list.
  EXPECT_FALSE(ReadSingleYAMLAs<Inputs>(*reader_, Path("none.yaml")));
  EXPECT_TRUE(ReadYAMLAs<Inputs>(*reader_, Path("none.yaml")).value().empty());
}

}  // namespace
}  // namespace tvx::files
