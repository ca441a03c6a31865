// Errors that say how tvxctl ends: the line to show, whether to show the
// cause and the usage, and the exit code. Anything else ends with exit 1.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/errors/errors.hpp"

namespace tvx::clierr {

// The kind payload of an error that ends the program in a particular way.
// The error's text is the text of `Err`, and it wraps `Err`.
struct CliError {
  base::Error Err;
  std::string DisplayMessage{};
  bool ShowUsage = false;
  bool ShowErr = false;
  int64_t ExitCode = 1;

  static constexpr std::string_view kTypeName = "*clierr.CliError";
  const base::Error* Unwrap() const { return &Err; }
  // Matches a target that is or wraps a CliError with the same ShowUsage and
  // ExitCode whose Err is matched by this one's Err.
  bool Is(const base::Error& target) const;
};

// The error value carrying `record`.
base::Error MakeCliError(CliError record);

// Input validation, exit 20: "Validation error: " and the formatted text,
// then the usage. A "%w" in the pattern wraps its argument.
template <class... Args>
base::Error NewInputValidationError(std::string_view pattern, const Args&... args) {
  base::Error err = base::Errorf(pattern, args...);
  std::string display = "Validation error: " + err.Message();
  return MakeCliError(
      {.Err = std::move(err), .DisplayMessage = std::move(display), .ShowUsage = true, .ExitCode = 20});
}

// An API request failed, exit 21, with the cause shown; a cause that is or
// wraps a "token is required" error is a missing token instead (exit 20).
base::Error NewTarvexApiError(const base::Error& cause);

// A local failure the user did not cause, exit 22, with the cause shown.
base::Error NewUnexpectedError(const base::Error& cause);

// An environment that has never been deployed, exit 23.
base::Error NewEnvironmentWithoutDeploymentError(std::string_view env_id);

// Findings of a Score file, exit 2.
base::Error NewScoreValidationError();

// Registers an error value that means "no token configured", recognised by
// identity in NewTarvexApiError. The raw REST client's is built in; the
// client library adds its own at start.
void RegisterTokenRequiredError(const base::Error& err);

}  // namespace tvx::clierr
