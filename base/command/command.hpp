// Nested commands with flags, argument rules, hooks, help and completion.
//
//   auto root = std::make_unique<Command>(CommandSpec{.use = "tool", .short_help = "A tool"});
//   root->PersistentFlags().String("output", "o", "table", "The output format.");
//   root->AddCommand(CommandSpec{
//       .use = "get TYPE [ID]",
//       .short_help = "Output one or more objects",
//       .args = RangeArgs(1, 2),
//       .run = [](Command& cmd, const std::vector<std::string>& args) -> Status {
//         ASSIGN_OR_RETURN(std::string out, cmd.Flags().GetString("output"));
//         cmd.OutOrStdout() << args[0] << " as " << out << "\n";
//         return Ok();
//       }});
//   root->SetArgs({"get", "app", "-o", "json"});
//   ExecuteResult r = root->ExecuteC();  // r.command failed with r.status, if it did
//
// A run goes: find the command, parse its flags, --help, --version, the
// argument rule, the nearest persistent pre-run, the pre-run, required flags,
// flag groups, the run, the post-run, the nearest persistent post-run.
// Errors come back from Execute; the framework prints them only where a
// command asks for it (silence_errors, silence_usage).
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/command/context.hpp"
#include "base/command/errors.hpp"
#include "base/command/flags.hpp"
#include "base/errors/errors.hpp"

namespace base::command {

class Command;

// An action or hook, given the running command and its positional arguments.
using RunFunc = std::function<Status(Command& cmd, const std::vector<std::string>& args)>;
// A rule on the positional arguments.
using PositionalArgs = std::function<Status(const Command& cmd, const std::vector<std::string>& args)>;
// Turns a flag-parsing failure into the error that the run ends with.
using FlagErrorFunc = std::function<Error(Command& cmd, const Error& err)>;

// No arguments: "unknown command %q for %q" (the first argument, the path).
PositionalArgs NoArgs();
PositionalArgs ArbitraryArgs();
// "requires at least %d arg(s), only received %d"
PositionalArgs MinimumNArgs(int n);
// "accepts at most %d arg(s), received %d"
PositionalArgs MaximumNArgs(int n);
// "accepts %d arg(s), received %d"
PositionalArgs ExactArgs(int n);
// "accepts between %d and %d arg(s), received %d"
PositionalArgs RangeArgs(int min, int max);

// Every member has an initializer, so that a designated initializer may name
// only the members it needs.
struct CommandSpec {
  // The usage line; its first word is the command's name.
  std::string use{};
  std::vector<std::string> aliases{};
  std::string short_help{};
  std::string long_help{};
  std::string example{};
  // What shell completion offers for the first positional argument.
  std::vector<std::string> valid_args{};
  // Left out of the lists of commands (it still runs).
  bool hidden = false;
  // When set on a command, it gets a --version flag printing
  // "<name> version <version>\n".
  std::string version{};
  // Without a rule, any arguments are accepted, except that the root
  // refuses a first argument that names no sub-command.
  PositionalArgs args{};
  RunFunc persistent_pre_run{};
  RunFunc pre_run{};
  RunFunc run{};
  RunFunc post_run{};
  RunFunc persistent_post_run{};
  // When both this command and the root leave these off, the framework
  // writes "Error: <text>" to the error stream, respectively the usage to
  // the output stream, after a failure.
  bool silence_errors = true;
  bool silence_usage = true;
};

// What ExecuteC ran or failed in, and how it ended.
struct ExecuteResult {
  Command* command = nullptr;
  Status status;
};

class Command {
 public:
  explicit Command(CommandSpec spec);
  ~Command();
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  CommandSpec& spec() { return spec_; }
  const CommandSpec& spec() const { return spec_; }

  // Adds a sub-command and returns it.
  Command& AddCommand(std::unique_ptr<Command> cmd);
  Command& AddCommand(CommandSpec spec);
  // Adds a sub-command that `make` builds when it is first needed: when a
  // command line names it, or when the sub-commands are listed (help,
  // completion, suggestions). A run needs one command of a large tree, and
  // building all of them would cost more than the run. `name` and `aliases`
  // must be the built command's own.
  void AddLazyCommand(std::string name, std::vector<std::string> aliases,
                      std::function<std::unique_ptr<Command>()> make);
  // The sub-commands in name order.
  std::vector<Command*> Commands() const;
  Command* Parent() const { return parent_; }
  Command& Root();
  const Command& Root() const;

  std::string Name() const;
  // The names from the root down, separated by blanks.
  std::string CommandPath() const;
  // The parent's path and `use`, with " [flags]" when the command has flags.
  std::string UseLine() const;
  std::string NameAndAliases() const;
  bool Runnable() const { return static_cast<bool>(spec_.run); }
  bool HasSubCommands() const { return !commands_.empty(); }
  bool HasAvailableSubCommands() const;
  bool IsAvailableCommand() const;
  bool IsAdditionalHelpTopicCommand() const;

  // Every flag that applies here: the local ones and, once merged (before
  // each parse and help), the persistent ones of this command and its
  // ancestors. Local flags are defined here.
  FlagSet& Flags() { return flags_; }
  // The flags that this command hands down to its sub-commands.
  FlagSet& PersistentFlags() { return pflags_; }
  // The flags defined on this command (local and persistent), a local flag
  // that shadows an inherited one included.
  FlagSet LocalFlags();
  // The persistent flags of the ancestors that no local flag shadows.
  FlagSet InheritedFlags();
  // A flag of this command or a persistent flag of an ancestor, or null.
  Flag* LookupFlag(std::string_view name);

  // Required flags; may also be set by a pre-run, which runs before the check.
  Status MarkFlagRequired(std::string_view name);
  Status MarkPersistentFlagRequired(std::string_view name);
  // Flag groups, checked after the required flags. Every flag must exist
  // (local or inherited) when the group is declared.
  void MarkFlagsRequiredTogether(std::vector<std::string> names);
  void MarkFlagsMutuallyExclusive(std::vector<std::string> names);
  void MarkFlagsOneRequired(std::vector<std::string> names);

  // Used for this command and its descendants unless one sets its own.
  void SetFlagErrorFunc(FlagErrorFunc fn) { flag_error_func_ = std::move(fn); }

  // Streams, inherited by sub-commands; standard streams when unset.
  void SetIn(std::istream* in) { in_ = in; }
  void SetOut(std::ostream* out) { out_ = out; }
  void SetErr(std::ostream* err) { err_ = err; }
  std::istream& InOrStdin() const;
  std::ostream& OutOrStdout() const;
  std::ostream& OutOrStderr() const;
  std::ostream& ErrOrStderr() const;

  // The context of the run; Background unless ExecuteContext gave one.
  const Context& context() const { return ctx_; }
  void SetContext(Context ctx) { ctx_ = std::move(ctx); }

  // Leaves the completion command out of the help listing (root only).
  void SetCompletionCommandHidden(bool hidden) { completion_hidden_ = hidden; }

  // The words after the program name.
  void SetArgs(std::vector<std::string> args) { args_ = std::move(args); }
  // Runs the command line from the root, whichever command it is called on.
  ExecuteResult ExecuteC();
  ExecuteResult ExecuteContextC(Context ctx);
  Status Execute() { return ExecuteC().status; }

  // The help text: long (else short) help, then the usage.
  std::string HelpString();
  // "Usage:" and the rest of the help layout.
  std::string UsageString();
  // Writes the help to the output stream.
  void Help();
  // Writes the usage to the output stream, else standard error.
  void Usage();

  // Finds the command that `args` names below this one, and the words left
  // for it.
  struct Found {
    Command* command;
    std::vector<std::string> args;
    Status status;
  };
  Found Find(const std::vector<std::string>& args);

  // The positional-argument rule of this command applied to `args`.
  Status ValidateArgs(const std::vector<std::string>& args) const;
  Status ValidateRequiredFlags();
  Status ValidateFlagGroups();

 private:
  friend Status RunCompletion(Command& cmd, const std::vector<std::string>& args);
  friend void AddCompletionCommands(Command& root);
  friend void AddCompleteRequestCommand(Command& root);

  Status ExecuteHere(const std::vector<std::string>& args);
  void MergePersistentFlags();
  void AddFlagGroup(std::vector<std::vector<std::string>>& groups, std::vector<std::string> names);
  FlagSet ParentsPersistentFlags() const;
  void InitDefaultHelpFlag();
  void InitDefaultVersionFlag();
  void InitDefaultHelpCommand();
  Command* FindNext(std::string_view word) const;
  // The sub-command in `slot`, built first if it was added lazily.
  Command* Built(std::unique_ptr<Command>& slot) const;
  // Every sub-command, the lazy ones built.
  const std::vector<std::unique_ptr<Command>>& Children() const;
  std::vector<std::string> StripFlags(const std::vector<std::string>& args);
  std::string FindSuggestions(std::string_view word) const;
  const FlagErrorFunc* FlagErrorHandler() const;
  // The stream set on this command or its nearest ancestor, or null.
  template <class S>
  S* Nearest(S* Command::*stream) const;
  size_t NamePadding() const;
  size_t CommandPathPadding() const;

  CommandSpec spec_;
  Command* parent_ = nullptr;
  // Mutable: a lazily added sub-command is replaced by the built one when a
  // lookup or listing first needs it.
  mutable std::vector<std::unique_ptr<Command>> commands_;
  // Set on the stand-in of a lazily added sub-command.
  std::function<std::unique_ptr<Command>()> make_;
  Command* help_command_ = nullptr;
  FlagSet flags_;
  FlagSet pflags_;
  std::vector<std::vector<std::string>> required_together_;
  std::vector<std::vector<std::string>> mutually_exclusive_;
  std::vector<std::vector<std::string>> one_required_;
  FlagErrorFunc flag_error_func_;
  std::istream* in_ = nullptr;
  std::ostream* out_ = nullptr;
  std::ostream* err_ = nullptr;
  Context ctx_ = Context::Background();
  bool completion_hidden_ = false;
  bool disable_flag_parsing_ = false;
  std::vector<std::string> args_;
};

}  // namespace base::command
