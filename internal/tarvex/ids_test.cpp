/*
 * Tests the ID rules with plain strings and no service or configuration. The splitting and
 * validity tests list inputs directly, while cutting and expanding use tables of a shared Case
 * type. A table entry expects either a full ID or an exact error text, and the loops check both
 * the text and whether the call failed.
 */
#include "internal/tarvex/ids.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tvx::tarvex {
namespace {

using Strings = std::vector<std::string>;

TEST(SplitID, Cases) {
  EXPECT_EQ(splitID(""), Strings{""});
  EXPECT_EQ(splitID("/"), Strings{""});
  // The first slash is dropped as leading and the second as trailing, which leaves the empty text
  // and so one empty segment.
  EXPECT_EQ(splitID("//"), Strings{""});
  EXPECT_EQ(splitID("a//b"), (Strings{"a", "", "b"}));
  EXPECT_EQ(splitID("/a/"), Strings{"a"});
  EXPECT_EQ(splitID("/orgs/O/"), (Strings{"orgs", "O"}));
  // Just one leading slash is dropped, so the other two still produce empty segments.
  EXPECT_EQ(splitID("///a"), (Strings{"", "", "a"}));
}

TEST(IsValidAsID, Cases) {
  // Digits alone are enough, and a hyphen is fine between the ends.
  for (const char* good : {"a-b", "abc", "a1-2", "000"}) EXPECT_TRUE(IsValidAsID(good)) << good;
  for (const char* bad : {"", "ab", "-ab", "ab-", "Ab1", "a_b", "a b"}) EXPECT_FALSE(IsValidAsID(bad)) << bad;
}

TEST(IsValidIDSuffixForKind, EnvironmentCollections) {
  // With skip 1 the ID must end like the collection. The last input is longer than the structure
  // and still passes, because its surplus leading segments are not compared.
  for (const char* id :
       {"", "envs", "a2/envs", "apps/a2/envs", "/orgs/o2/apps/a2/envs", "x/y/orgs/o2/apps/a2/envs"}) {
    EXPECT_TRUE(IsValidIDSuffixForKind(id, "Environment", 1)) << id;
  }
  // These end in an object's ID where "envs" is expected.
  for (const char* id : {"e2", "a2/e2", "/orgs/o2/apps/a2/envs/e2"}) {
    EXPECT_FALSE(IsValidIDSuffixForKind(id, "Environment", 1)) << id;
  }
  // With skip 0 the last segment falls on the placeholder, so the same "e2" that failed above now
  // fits.
  EXPECT_TRUE(IsValidIDSuffixForKind("e2", "Environment", 0));
  EXPECT_TRUE(IsValidIDSuffixForKind("resources/defs", "Definition", 1));
  EXPECT_FALSE(IsValidIDSuffixForKind("resources/d1", "Definition", 1));
}

struct Case {
  // `want` holds the result on success and the error message on failure; `fails` says which of the
  // two is meant.
  std::string kind, id, context, want;
  bool fails = false;
};

TEST(StripContextTo, Cases) {
  // Covers a trailing slash, a context already at the wanted level, one that is too short, a wrong
  // collection name at the third level, and a kind that is no level. The `id` column is unused
  // here and stays empty.
  const std::vector<Case> cases = {
      {"Application", "", "/orgs/O/apps/A/envs/E/", "/orgs/O/apps/A"},
      {"Organization", "", "/orgs/O/apps/A", "/orgs/O"},
      {"Environment", "", "/orgs/O/apps/A/envs/E", "/orgs/O/apps/A/envs/E"},
      {"Application", "", "/orgs/O",
       "context \"/orgs/O\" is not specific enough when trying to resolve Application", true},
      {"Environment", "", "/orgs/O/apps/A/x/E",
       "context \"/orgs/O/apps/A/x/E\" is not specific enough when trying to resolve Environment", true},
      {"Organization", "", "", "context \"\" is not specific enough when trying to resolve Organization",
       true},
      {"Deployment", "", "/orgs/O/apps/A/envs/E", "internal error", true},
  };
  for (const Case& c : cases) {
    base::Result<std::string> got = StripContextTo(c.kind, c.context);
    EXPECT_EQ(got ? *got : got.error().Message(), c.want) << c.kind << " " << c.context;
    // Checked separately, since the comparison above would accept an error whose text happened to
    // equal the expected ID.
    EXPECT_EQ(!got, c.fails) << c.kind << " " << c.context;
  }
}

TEST(ExpandWithContext, Cases) {
  const std::string ctx = "/orgs/O/apps/A/envs/E";
  // Most entries use a context three levels deep. "e2" takes five leading segments from it, while
  // an ID that is already full ignores it and works with an empty context. The Value entries show
  // the structure changing: "k1" lands under the environment or the application depending on the
  // context, but a full application-level ID stays at its level.
  const std::vector<Case> cases = {
      {"Environment", "e2", ctx, "/orgs/O/apps/A/envs/e2"},
      {"Environment", "a2/envs/e2", ctx, "/orgs/O/apps/a2/envs/e2"},
      {"Environment", "apps/a2/envs/e2", ctx, "/orgs/O/apps/a2/envs/e2"},
      {"Environment", "/orgs/o2/apps/a2/envs/e2", ctx, "/orgs/o2/apps/a2/envs/e2"},
      {"Environment", "/orgs/o2/apps/a2/envs/e2", "", "/orgs/o2/apps/a2/envs/e2"},
      {"Environment", "a2/e2", ctx,
       "ID \"a2/e2\" is not a valid ID for object type Environment: incorrect format", true},
      {"Environment", "x/orgs/o2/apps/a2/envs/e2", ctx,
       "ID \"x/orgs/o2/apps/a2/envs/e2\" is not a valid ID for object type Environment: too long", true},
      {"Environment", "/:list", ctx, "/orgs/O/apps/A/envs/:list"},
      {"Environment", "e2/", ctx, "/orgs/O/apps/A/envs/e2"},
      {"Environment", "", ctx, "/orgs/O/apps/A/envs/"},
      {"Deployment", "+0", ctx, "/orgs/O/apps/A/envs/E/deploys/+0"},
      {"DeploymentError", "/:list", ctx, "/orgs/O/apps/A/envs/E/deploys/+0/errors/:list"},
      {"DeploymentError", "d1", ctx, "/orgs/O/apps/A/envs/E/deploys/d1/errors/:list"},
      {"DeploymentError", "a/b/c", ctx, "/orgs/O/apps/A/envs/E/deploys/a/b/c/errors/:list"},
      {"Value", "k1", ctx, "/orgs/O/apps/A/envs/E/values/k1"},
      {"Value", "k1", "/orgs/O/apps/A", "/orgs/O/apps/A/values/k1"},
      {"Value", "/orgs/O/apps/A/values/k1", ctx, "/orgs/O/apps/A/values/k1"},
      {"Set", ":unknown", ctx, "/orgs/O/apps/A/sets/:unknown"},
      {"Environment", "e2", "/orgs/O",
       "context \"/orgs/O\" is not specific enough when trying to resolve Environment: missing app", true},
      {"Application", "a", "",
       "context \"\" is not specific enough when trying to resolve Application: missing org", true},
      {"Deployment", "d", "/orgs/O/apps/A",
       "context \"/orgs/O/apps/A\" is not specific enough when trying to resolve Deployment: missing env",
       true},
      // Context segments are taken by position, whatever their collection names.
      {"Environment", "e2", "/x/O/y/A", "/orgs/O/apps/A/envs/e2"},
      {"Definition", "d1", "/orgs/O/apps/A", "/orgs/O/resources/defs/d1"},
      {"ActiveResource", "postgres/db", ctx,
       "ID \"postgres/db\" is not a valid ID for object type ActiveResource: incorrect format", true},
      {"Foo", "x", ctx, "internal error", true},
  };
  for (const Case& c : cases) {
    base::Result<std::string> got = ExpandWithContext(c.id, c.kind, c.context);
    // The kind, ID and context are printed on failure, as the loop's line number is the same for
    // all entries.
    EXPECT_EQ(got ? *got : got.error().Message(), c.want) << c.kind << " " << c.id << " in " << c.context;
    EXPECT_EQ(!got, c.fails) << c.kind << " " << c.id;
  }
}

}  // namespace
}  // namespace tvx::tarvex
