/*
 * Checks the records that the error constructors build and how those errors behave when wrapped,
 * compared and recognised. Each test makes an error, pulls the CliError out of it and compares the
 * fields that decide the program's ending. The registry of token errors is shared by the whole
 * process, so an error registered in one test stays registered for later ones.
 */
#include "internal/clierr/clierr.hpp"

#include <gtest/gtest.h>

#include "internal/rest/errors.hpp"

namespace tvx::clierr {
namespace {

// The record inside `err`, which must outlive the reference.
const CliError& Record(const base::Error& err) {
  // The lookup goes through wrapping, so `err` may be an outer error. With no record inside, the
  // test is marked failed and an empty record is returned, which keeps the caller from reading
  // through a null pointer.
  const CliError* rec = base::As<CliError>(err);
  EXPECT_NE(rec, nullptr) << err.Message();
  static const CliError empty{.Err = base::NewError("")};
  return rec ? *rec : empty;
}

TEST(CliError, ConstructorsFillTheRecord) {
  base::Error cause = base::NewError("boom");
  struct Case {
    base::Error err;
    std::string text, display;
    bool usage, show_err;
    int64_t code;
  } cases[] = {
      {NewInputValidationError("Unable to read file %s: %w", "a.yaml", cause),
       "Unable to read file a.yaml: boom", "Validation error: Unable to read file a.yaml: boom", true, false,
       20},
      {NewTarvexApiError(cause), "boom", "A Tarvex API request failed.", false, true, 21},
      {NewUnexpectedError(cause), "boom", "Unexpected error occurred.", false, true, 22},
      {NewEnvironmentWithoutDeploymentError("dev"), "there are no deployments in environment dev",
       "There are no deployments in environment dev", false, false, 23},
      {NewScoreValidationError(), "there are some errors in provided score file",
       "There are some errors in provided score file", false, false, 2},
  };
  for (const Case& c : cases) {
    const CliError& rec = Record(c.err);
    EXPECT_EQ(c.err.Message(), c.text);
    EXPECT_EQ(rec.DisplayMessage, c.display);
    EXPECT_EQ(rec.ShowUsage, c.usage) << c.display;
    EXPECT_EQ(rec.ShowErr, c.show_err) << c.display;
    EXPECT_EQ(rec.ExitCode, c.code) << c.display;
  }
  // The "%w" must keep the cause itself, not only its text.
  EXPECT_TRUE(base::Is(NewInputValidationError("Unable to read file %s: %w", "a", cause), cause));
}

TEST(CliError, PercentInAFinishedTextIsNotAVerb) {
  // The pattern is "%s" and the percent sign sits in the argument. The display line is built by
  // joining strings, so "100%d" is not formatted a second time.
  base::Error err = NewInputValidationError("%s", "bad flag: 100%d");
  EXPECT_EQ(Record(err).DisplayMessage, "Validation error: bad flag: 100%d");
}

TEST(CliError, MissingTokenIsInputValidation) {
  // Wrapped in the same words as the api command uses, to show that the token error is found below
  // another layer.
  base::Error wrapped = base::Errorf("making request %s %s: %w", "GET", "/x", rest::ErrTokenRequired());
  base::Error err = NewTarvexApiError(wrapped);
  const CliError& rec = Record(err);
  EXPECT_EQ(rec.ExitCode, 20);
  EXPECT_EQ(rec.DisplayMessage, "Validation error: tarvex token is required");
  EXPECT_TRUE(rec.ShowUsage);

  // Recognised by identity, never by the text.
  EXPECT_EQ(base::As<CliError>(NewTarvexApiError(base::NewError("token is required")))->ExitCode, 21);

  // Has the same text as the error that just gave 21, so only the registration can account for the
  // 20 that follows.
  base::Error other = base::NewError("token is required");
  RegisterTokenRequiredError(other);
  EXPECT_EQ(base::As<CliError>(NewTarvexApiError(base::Errorf("x: %w", other)))->ExitCode, 20);
}

TEST(CliError, FoundThroughWrappingAndMatchedByCauseAndKind) {
  base::Error cause = base::NewError("disk full");
  base::Error wrapped = base::Errorf("while saving: %w", NewUnexpectedError(cause));
  EXPECT_EQ(Record(wrapped).ExitCode, 22);
  EXPECT_EQ(Record(wrapped).DisplayMessage, "Unexpected error occurred.");

  EXPECT_TRUE(base::Is(NewUnexpectedError(cause), NewUnexpectedError(cause)));
  EXPECT_TRUE(base::Is(wrapped, NewUnexpectedError(cause)));
  // The cause is the same, but the exit codes 22 and 21 differ.
  EXPECT_FALSE(base::Is(NewUnexpectedError(cause), NewTarvexApiError(cause)));
  // Same kind and same text, but a different error value as cause, so they do not match.
  EXPECT_FALSE(base::Is(NewUnexpectedError(cause), NewUnexpectedError(base::NewError("disk full"))));
}

}  // namespace
}  // namespace tvx::clierr
