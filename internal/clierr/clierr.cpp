/*
 * Builds the errors that decide how the program ends, each a CliError record wrapped around its
 * cause so that base::Is and base::As still reach both. The constructors differ in display line,
 * flags and exit code and all go through MakeCliError. A list of known "no token" errors, guarded
 * by a mutex, lets NewTarvexApiError turn a missing token into an input error.
 */
#include "internal/clierr/clierr.hpp"

#include <mutex>
#include <vector>

#include "internal/rest/errors.hpp"

namespace tvx::clierr {
namespace {

struct TokenErrors {
  std::mutex mu;
  std::vector<base::Error> errors;
};

// Allocated once and not deleted, so it can be used during the start and the end of the program,
// whatever the order of static objects.
TokenErrors& Registry() {
  static TokenErrors* registry = new TokenErrors{.mu = {}, .errors = {rest::ErrTokenRequired()}};
  return *registry;
}

bool IsTokenRequired(const base::Error& err) {
  TokenErrors& r = Registry();
  std::lock_guard lock(r.mu);
  for (const base::Error& e : r.errors) {
    if (base::Is(err, e)) return true;
  }
  return false;
}

}  // namespace

bool CliError::Is(const base::Error& target) const {
  const CliError* other = base::As<CliError>(target);
  // DisplayMessage is left out of the comparison.
  return other && other->ShowUsage == ShowUsage && other->ExitCode == ExitCode && base::Is(Err, other->Err);
}

base::Error MakeCliError(CliError record) {
  // The text is copied out first because the next line moves the record away.
  std::string text = record.Err.Message();
  return base::Error::OfKind(std::move(record), std::move(text));
}

base::Error NewTarvexApiError(const base::Error& cause) {
  // This check comes first: a missing token ends with exit 20 and the usage, not 21.
  if (IsTokenRequired(cause)) return NewInputValidationError("tarvex token is required");
  return MakeCliError(
      {.Err = cause, .DisplayMessage = "A Tarvex API request failed.", .ShowErr = true, .ExitCode = 21});
}

base::Error NewUnexpectedError(const base::Error& cause) {
  return MakeCliError(
      {.Err = cause, .DisplayMessage = "Unexpected error occurred.", .ShowErr = true, .ExitCode = 22});
}

base::Error NewEnvironmentWithoutDeploymentError(std::string_view env_id) {
  // ShowErr stays false, as the display line already says what the cause says.
  return MakeCliError({.Err = base::Errorf("there are no deployments in environment %s", env_id),
                       .DisplayMessage = base::Sprintf("There are no deployments in environment %s", env_id),
                       .ExitCode = 23});
}

base::Error NewScoreValidationError() {
  return MakeCliError({.Err = base::NewError("there are some errors in provided score file"),
                       .DisplayMessage = "There are some errors in provided score file",
                       .ExitCode = 2});
}

void RegisterTokenRequiredError(const base::Error& err) {
  TokenErrors& r = Registry();
  std::lock_guard lock(r.mu);
  r.errors.push_back(err);
}

}  // namespace tvx::clierr
