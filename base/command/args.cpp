/*
 * Makes the rules that check how many positional words a command takes. Each factory returns a
 * closure that a command keeps in its spec and runs through ValidateArgs, after flag parsing and
 * before the pre-runs; it answers Ok or an error with the text to show.
 */
#include "base/command/command.hpp"

namespace base::command {
namespace {

Error ArgsError(std::string message) { return NewCommandError(Failure::kArgs, std::move(message)); }

int Count(const std::vector<std::string>& args) { return static_cast<int>(args.size()); }

}  // namespace

PositionalArgs NoArgs() {
  return [](const Command& cmd, const std::vector<std::string>& args) -> Status {
    if (!args.empty()) {
      // A leftover word is reported as an unknown command, not as a wrong count, and only the
      // first one is named.
      return Fail(NewCommandError(Failure::kUnknownCommand,
                                  Sprintf("unknown command %q for %q", args[0], cmd.CommandPath())));
    }
    return Ok();
  };
}

PositionalArgs ArbitraryArgs() {
  return [](const Command&, const std::vector<std::string>&) -> Status { return Ok(); };
}

PositionalArgs MinimumNArgs(int n) {
  // The limit is captured by value, since the closure outlives this call.
  return [n](const Command&, const std::vector<std::string>& args) -> Status {
    if (Count(args) < n) {
      return Fail(ArgsError(Sprintf("requires at least %d arg(s), only received %d", n, Count(args))));
    }
    return Ok();
  };
}

PositionalArgs MaximumNArgs(int n) {
  return [n](const Command&, const std::vector<std::string>& args) -> Status {
    if (Count(args) > n) {
      return Fail(ArgsError(Sprintf("accepts at most %d arg(s), received %d", n, Count(args))));
    }
    return Ok();
  };
}

PositionalArgs ExactArgs(int n) {
  return [n](const Command&, const std::vector<std::string>& args) -> Status {
    if (Count(args) != n) return Fail(ArgsError(Sprintf("accepts %d arg(s), received %d", n, Count(args))));
    return Ok();
  };
}

// Both ends are included: with 1 and 2, one or two words pass, and three give "accepts between 1
// and 2 arg(s), received 3".
PositionalArgs RangeArgs(int min, int max) {
  return [min, max](const Command&, const std::vector<std::string>& args) -> Status {
    if (Count(args) < min || Count(args) > max) {
      return Fail(ArgsError(Sprintf("accepts between %d and %d arg(s), received %d", min, max, Count(args))));
    }
    return Ok();
  };
}

}  // namespace base::command
