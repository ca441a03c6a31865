// The failures that the command framework itself reports, recognisable by
// kind so that a program can map them to its own exit codes.
#pragma once

#include <optional>
#include <string>

#include "base/errors/errors.hpp"

namespace base::command {

enum class Failure {
  kFlag,            // a flag that is not defined, a missing or malformed value
  kArgs,            // the wrong number of positional arguments
  kUnknownCommand,  // a word that names no command where one was expected
  kRequiredFlags,   // required flags not given
  kFlagGroup,       // a flag group rule broken
};

// Kind payload of the framework's errors.
struct CommandError {
  Failure failure;
};

Error NewCommandError(Failure failure, std::string message, std::vector<Error> causes = {});

// The framework failure that `err` is or wraps, if any.
std::optional<Failure> FailureOf(const Error& err);

}  // namespace base::command
