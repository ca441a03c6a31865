/*
 * Checks that an empty list passes and that names, an empty one included, are refused with the
 * exact message, which for "a,b" names only the first piece.
 */
#include "internal/featureflags/featureflags.hpp"

#include <gtest/gtest.h>

namespace tvx::featureflags {
namespace {

TEST(ReadFeatureFlags, EmptyPassesAnyNameIsUnknown) {
  EXPECT_TRUE(ReadFeatureFlags(""));
  struct Case {
    std::string value;
    std::string message;
  } cases[] = {
      {"beta", "unknown feature flag found inside TARVEX_CLI_ALPHA_FEATURES: beta"},
      {",", "unknown feature flag found inside TARVEX_CLI_ALPHA_FEATURES: "},
      {"a,b", "unknown feature flag found inside TARVEX_CLI_ALPHA_FEATURES: a"},
  };
  for (const Case& c : cases) {
    base::Status st = ReadFeatureFlags(c.value);
    // Stops the test here on an unexpected pass, since error() is read next.
    ASSERT_FALSE(st) << c.value;
    EXPECT_EQ(st.error().Message(), c.message);
  }
}

}  // namespace
}  // namespace tvx::featureflags
