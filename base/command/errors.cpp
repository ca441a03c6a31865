/*
 * Stores a Failure in the error's CommandError payload when building it, and reads it back through
 * As when asked.
 */
#include "base/command/errors.hpp"

namespace base::command {

Error NewCommandError(Failure failure, std::string message, std::vector<Error> causes) {
  return Error::OfKind(CommandError{failure}, std::move(message), std::move(causes));
}

std::optional<Failure> FailureOf(const Error& err) {
  if (const CommandError* e = As<CommandError>(err)) return e->failure;
  return std::nullopt;
}

}  // namespace base::command
