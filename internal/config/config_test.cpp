/*
 * Checks the context derivation, the organization ID pattern and the per-level requirements
 * against tables of inputs. Error texts are compared in full, so rewording one in config.cpp also
 * means changing it here.
 */
#include "internal/config/config.hpp"

#include <gtest/gtest.h>

namespace tvx::config {
namespace {

TEST(LoadContext, DerivedFromTheIdsWhenTheOrgIsSet) {
  // The first two rows have no organization, so the given context must survive even beside an
  // application and an environment. In the fourth row the environment is dropped for lack of an
  // application.
  struct Case {
    Config in;
    std::string context;
  } cases[] = {
      {{.Context = "/orgs/file"}, "/orgs/file"},
      {{.Context = "/orgs/file", .App = "a", .Env = "e"}, "/orgs/file"},
      {{.Context = "/orgs/file", .Org = "o"}, "/orgs/o"},
      {{.Org = "o", .Env = "e"}, "/orgs/o"},
      {{.Org = "o", .App = "a"}, "/orgs/o/apps/a"},
      {{.Org = "o", .App = "a", .Env = "e"}, "/orgs/o/apps/a/envs/e"},
  };
  for (Case& c : cases) {
    loadContext(c.in);
    EXPECT_EQ(c.in.Context, c.context);
  }
}

TEST(ValidateOrganizationId, Pattern) {
  for (std::string_view ok : {"my-org", "a1", "abc", "a-b-c", "0rg9"}) {
    EXPECT_TRUE(ValidateOrganizationId(ok)) << ok;
  }
  // These cover the length, a hyphen at either end, a doubled hyphen, upper case and foreign
  // characters. The entry with a trailing newline would slip past a check that ignored a final
  // line break.
  for (std::string_view bad : {"", "a", "-ab", "ab-", "a--b", "My-org", "a_b", "a b", "ab\n"}) {
    base::Status st = ValidateOrganizationId(bad);
    ASSERT_FALSE(st) << bad;
    EXPECT_EQ(
        st.error().Message(),
        base::Sprintf("invalid organization ID: '%s'. Please verify the organization ID using the command "
                      "'tvxctl get orgs'",
                      bad));
  }
}

TEST(EnsureContext, ChecksEachLevel) {
  // The row with an organization and an environment but no application pins the order of the
  // checks: the application is reported. "ENV" shows that levels are case-sensitive.
  struct Case {
    Config cfg;
    std::string level;
    std::string error;  // "" for success
  } cases[] = {
      {{}, "org", "organization is required"},
      {{}, "env", "organization is required"},
      {{}, "other", ""},
      {{.Org = "Bad"},
       "org",
       "invalid organization ID: 'Bad'. Please verify the organization ID using the command "
       "'tvxctl get orgs'"},
      {{.Org = "my-org"}, "org", ""},
      {{.Org = "my-org"}, "app", "application is required"},
      {{.Org = "my-org", .App = "a"}, "app", ""},
      {{.Org = "my-org", .App = "a"}, "env", "environment is required"},
      {{.Org = "my-org", .App = "a", .Env = "e"}, "env", ""},
      {{.Org = "my-org", .Env = "e"}, "env", "application is required"},
      {{.Org = "my-org"}, "ENV", ""},
  };
  for (const Case& c : cases) {
    base::Status st = EnsureContext(c.cfg, c.level);
    EXPECT_EQ(st ? "" : st.error().Message(), c.error) << c.level;
  }
}

}  // namespace
}  // namespace tvx::config
