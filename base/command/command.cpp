/*
 * Runs a command line against a tree of commands. ExecuteC starts at the root, adds the help and
 * completion commands, lets Find walk down by the words that are not flags, and hands the words
 * left to ExecuteHere, which parses flags and calls the checks and hooks around the run. Flags are
 * kept per command, and the persistent ones of its ancestors are merged in before parsing.
 * Sub-commands added lazily are built in place when a lookup or listing reaches them, even from
 * const methods.
 */
#include "base/command/command.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>

#include "base/command/completion.hpp"

namespace base::command {
namespace {

[[noreturn]] void Misuse(const std::string& message) {
  // Declaring commands wrongly is a mistake in the program, not in its input.
  std::fprintf(stderr, "command: %s\n", message.c_str());
  std::abort();
}

// Returned by a run that should end with the help text instead.
const Error& ErrHelp() {
  // ExecuteC recognizes this one error with SameAs, prints the help and reports Ok, so asking for
  // help does not count as a failure.
  static const Error err = NewError("help requested");
  return err;
}

std::string ToLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Edit distance kept in two rows: prev[j] is the cost of turning the first i - 1 letters of a into
// the first j of b. Two swapped letters count as two changes, so gte and get are 2 apart, just
// within what FindSuggestions accepts.
size_t Levenshtein(std::string_view a, std::string_view b) {
  std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
    }
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

// `args` without the first word equal to `word`.
std::vector<std::string> WithoutFirst(const std::vector<std::string>& args, const std::string& word) {
  std::vector<std::string> out = args;
  if (auto it = std::find(out.begin(), out.end(), word); it != out.end()) out.erase(it);
  return out;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += ' ';
    out += n;
  }
  return out;
}

Error GroupError(std::string message) { return NewCommandError(Failure::kFlagGroup, std::move(message)); }

}  // namespace

Command::Command(CommandSpec spec) : spec_(std::move(spec)) {}

Command::~Command() = default;

// Takes ownership. The returned reference stays valid as more commands are added, since the vector
// holds pointers and not the commands themselves.
Command& Command::AddCommand(std::unique_ptr<Command> cmd) {
  if (cmd.get() == this) Misuse("command can't be a child of itself");
  cmd->parent_ = this;
  commands_.push_back(std::move(cmd));
  return *commands_.back();
}

Command& Command::AddCommand(CommandSpec spec) {
  return AddCommand(std::make_unique<Command>(std::move(spec)));
}

void Command::AddLazyCommand(std::string name, std::vector<std::string> aliases,
                             std::function<std::unique_ptr<Command>()> make) {
  Command& stand_in = AddCommand(CommandSpec{.use = std::move(name), .aliases = std::move(aliases)});
  stand_in.make_ = std::move(make);
}

Command* Command::Built(std::unique_ptr<Command>& slot) const {
  if (!slot->make_) return slot.get();
  std::unique_ptr<Command> built = slot->make_();
  if (built->Name() != slot->Name() || built->spec_.aliases != slot->spec_.aliases) {
    Misuse("lazy command \"" + slot->Name() + "\" was built as \"" + built->NameAndAliases() + "\"");
  }
  // Set by hand, as the built command does not pass through AddCommand; without it the command
  // would inherit no flags, streams or hooks.
  built->parent_ = const_cast<Command*>(this);
  slot = std::move(built);
  return slot.get();
}

const std::vector<std::unique_ptr<Command>>& Command::Children() const {
  for (auto& c : commands_) Built(c);
  return commands_;
}

std::vector<Command*> Command::Commands() const {
  std::vector<Command*> out;
  for (const auto& c : Children()) out.push_back(c.get());
  std::stable_sort(out.begin(), out.end(), [](Command* a, Command* b) { return a->Name() < b->Name(); });
  return out;
}

Command& Command::Root() { return parent_ ? parent_->Root() : *this; }
const Command& Command::Root() const { return parent_ ? parent_->Root() : *this; }

// Without a blank, find gives npos and substr returns the whole text; "get TYPE [ID]" gives get.
std::string Command::Name() const { return spec_.use.substr(0, spec_.use.find(' ')); }

std::string Command::CommandPath() const { return parent_ ? parent_->CommandPath() + " " + Name() : Name(); }

std::string Command::UseLine() const {
  std::string line = parent_ ? parent_->CommandPath() + " " + spec_.use : spec_.use;
  if (flags_.HasFlags() && line.find("[flags]") == std::string::npos) line += " [flags]";
  return line;
}

std::string Command::NameAndAliases() const {
  std::string out = Name();
  for (const std::string& a : spec_.aliases) out += ", " + a;
  return out;
}

bool Command::HasAvailableSubCommands() const {
  const auto& children = Children();
  return std::any_of(children.begin(), children.end(), [](const auto& c) { return c->IsAvailableCommand(); });
}

// Recurses with HasAvailableSubCommands: a visible group without a run of its own counts as
// available once one of its children is.
bool Command::IsAvailableCommand() const {
  if (spec_.hidden) return false;
  if (parent_ && parent_->help_command_ == this) return false;
  return Runnable() || HasAvailableSubCommands();
}

// all_of is true for no children, so a visible leaf without a run is a help topic; a group without
// a run is one when all its children are.
bool Command::IsAdditionalHelpTopicCommand() const {
  if (Runnable() || spec_.hidden) return false;
  const auto& children = Children();
  return std::all_of(children.begin(), children.end(),
                     [](const auto& c) { return c->IsAdditionalHelpTopicCommand(); });
}

FlagSet Command::ParentsPersistentFlags() const {
  FlagSet out;
  for (const Command* p = parent_; p; p = p->parent_) out.AddFlagSet(p->pflags_);
  return out;
}

void Command::MergePersistentFlags() {
  // The nearest definition of a name wins, as in ParentsPersistentFlags; run
  // several times per command, so without building that set each time.
  flags_.AddFlagSet(pflags_);
  for (const Command* p = parent_; p; p = p->parent_) flags_.AddFlagSet(p->pflags_);
}

FlagSet Command::LocalFlags() {
  MergePersistentFlags();
  FlagSet parents = ParentsPersistentFlags();
  FlagSet out;
  auto add = [&](const std::shared_ptr<Flag>& f) {
    // Compares objects, not names: a flag merged in from an ancestor is the same object and is
    // dropped, while a local flag that shares its name is another object and stays.
    if (!out.Lookup(f->name) && f.get() != parents.Lookup(f->name)) out.AddFlag(f);
  };
  for (const auto& f : flags_.InOrder()) add(f);
  for (const auto& f : pflags_.InOrder()) add(f);
  return out;
}

FlagSet Command::InheritedFlags() {
  FlagSet local = LocalFlags();
  FlagSet parents = ParentsPersistentFlags();
  FlagSet out;
  for (const auto& f : parents.InOrder()) {
    if (!out.Lookup(f->name) && !local.Lookup(f->name)) out.AddFlag(f);
  }
  return out;
}

Flag* Command::LookupFlag(std::string_view name) {
  if (Flag* f = flags_.Lookup(name)) return f;
  if (Flag* f = pflags_.Lookup(name)) return f;
  for (Command* p = parent_; p; p = p->parent_) {
    if (Flag* f = p->pflags_.Lookup(name)) return f;
  }
  return nullptr;
}

Status Command::MarkFlagRequired(std::string_view name) {
  MergePersistentFlags();
  return flags_.MarkRequired(name);
}

Status Command::MarkPersistentFlagRequired(std::string_view name) { return pflags_.MarkRequired(name); }

void Command::AddFlagGroup(std::vector<std::vector<std::string>>& groups, std::vector<std::string> names) {
  // Merged first, so that inherited names are found; an unknown name aborts the program.
  MergePersistentFlags();
  for (const std::string& n : names) {
    if (!flags_.Lookup(n)) Misuse("failed to find flag \"" + n + "\" for a flag group");
  }
  groups.push_back(std::move(names));
}

void Command::MarkFlagsRequiredTogether(std::vector<std::string> names) {
  AddFlagGroup(required_together_, std::move(names));
}

void Command::MarkFlagsMutuallyExclusive(std::vector<std::string> names) {
  AddFlagGroup(mutually_exclusive_, std::move(names));
}

void Command::MarkFlagsOneRequired(std::vector<std::string> names) {
  AddFlagGroup(one_required_, std::move(names));
}

template <class S>
S* Command::Nearest(S* Command::*stream) const {
  for (const Command* c = this; c; c = c->parent_) {
    if (c->*stream) return c->*stream;
  }
  return nullptr;
}

std::istream& Command::InOrStdin() const {
  std::istream* in = Nearest(&Command::in_);
  return in ? *in : std::cin;
}

std::ostream& Command::OutOrStdout() const {
  std::ostream* out = Nearest(&Command::out_);
  return out ? *out : std::cout;
}

std::ostream& Command::OutOrStderr() const {
  // Reads out_, not err_: only the fallback differs from OutOrStdout.
  std::ostream* out = Nearest(&Command::out_);
  return out ? *out : std::cerr;
}

std::ostream& Command::ErrOrStderr() const {
  std::ostream* err = Nearest(&Command::err_);
  return err ? *err : std::cerr;
}

const FlagErrorFunc* Command::FlagErrorHandler() const {
  for (const Command* c = this; c; c = c->parent_) {
    if (c->flag_error_func_) return &c->flag_error_func_;
  }
  return nullptr;
}

void Command::InitDefaultHelpFlag() {
  MergePersistentFlags();
  if (flags_.Lookup("help")) return;
  flags_.Bool("help", "h", false, "help for " + (Name().empty() ? std::string("this command") : Name()));
}

void Command::InitDefaultVersionFlag() {
  if (spec_.version.empty()) return;
  MergePersistentFlags();
  if (flags_.Lookup("version")) return;
  std::string usage = "version for " + (Name().empty() ? std::string("this command") : Name());
  // When -v is taken, for example by a verbose flag, --version goes without a short form.
  flags_.Bool("version", flags_.ShorthandLookup('v') ? "" : "v", false, usage);
}

void Command::InitDefaultHelpCommand() {
  // Once help_command_ is set, a second run adds no second help command; a root without
  // sub-commands gets none.
  if (!HasSubCommands() || help_command_) return;
  std::string name = Name();
  help_command_ = &AddCommand(CommandSpec{
      .use = "help [command]",
      .short_help = "Help about any command",
      .long_help = "Help provides help for any command in the application.\nSimply type " + name +
                   " help [path to command] for full details.",
      .run = [](Command& cmd, const std::vector<std::string>& args) -> Status {
        Found found = cmd.Root().Find(args);
        // An unknown topic gets a message and the root's usage, but the run still ends with Ok.
        if (!found.status) {
          std::string topics;
          for (const std::string& a : args) {
            if (!topics.empty()) topics += ' ';
            // A word goes between backquotes unless it holds a backquote, DEL or a control
            // character other than tab; such a word goes through Quote instead.
            bool plain = std::none_of(a.begin(), a.end(), [](char ch) {
              return ch == '`' || ch == 0x7F || (static_cast<unsigned char>(ch) < 0x20 && ch != '\t');
            });
            topics += plain ? "`" + a + "`" : Quote(a);
          }
          cmd.OutOrStderr() << "Unknown help topic [" << topics << "]\n";
          cmd.Root().Usage();
          return Ok();
        }
        // ExecuteHere adds these flags to the command it runs, here help itself, so the command
        // being described needs them added before its text is made.
        found.command->InitDefaultHelpFlag();
        found.command->InitDefaultVersionFlag();
        found.command->Help();
        return Ok();
      },
      .silence_errors = false,
      .silence_usage = false,
  });
}

Command* Command::FindNext(std::string_view word) const {
  for (auto& c : commands_) {
    if (c->Name() == word) return Built(c);
    for (const std::string& a : c->spec_.aliases) {
      if (a == word) return Built(c);
    }
  }
  return nullptr;
}

std::vector<std::string> Command::StripFlags(const std::vector<std::string>& args) {
  // The words that may name sub-commands: flags and the values that they
  // take (judged by this command's flags) are skipped.
  std::vector<std::string> words;
  if (args.empty()) return words;
  MergePersistentFlags();
  // True for a known flag that may stand without a value. An unknown flag gives false, so the word
  // after it is taken as its value.
  auto bare_ok = [](const Flag* f) { return f && !f->no_opt_def_val.empty(); };
  for (size_t i = 0; i < args.size();) {
    const std::string& s = args[i++];
    if (s == "--") break;
    bool no_equals = s.find('=') == std::string::npos;
    bool long_with_value = s.starts_with("--") && no_equals && !bare_ok(flags_.Lookup(s.substr(2)));
    // Short flags take the next word only in the two-character form: -o json uses up json, while
    // -ojson holds its value itself.
    bool short_with_value =
        s.starts_with("-") && no_equals && s.size() == 2 && !bare_ok(flags_.ShorthandLookup(s[1]));
    if (long_with_value || short_with_value) {
      // At most the value is left, so no command name can follow: for {-o, json}, i is 1 and 2 - 1
      // leaves one word.
      if (args.size() - i <= 1) break;
      ++i;
      continue;
    }
    if (!s.empty() && s[0] != '-') words.push_back(s);
  }
  return words;
}

std::string Command::FindSuggestions(std::string_view word) const {
  std::vector<std::string> names;
  std::string lower = ToLower(word);
  for (const auto& c : Children()) {
    if (!c->IsAvailableCommand()) continue;
    std::string name = c->Name();
    // The distance is capped at 2, but a prefix matches at any length: dep finds deployment.
    if (Levenshtein(lower, ToLower(name)) <= 2 || ToLower(name).starts_with(lower)) names.push_back(name);
  }
  if (names.empty()) return "";
  std::string out = "\n\nDid you mean this?\n";
  for (const std::string& n : names) out += "\t" + n + "\n";
  return out;
}

// Each step strips the flags anew, since which flags take a value depends on the command reached.
// The flags stay in rest for ExecuteHere to parse: if -o takes a value, {-o, json, get, app} gives
// the words get and app, then moves to get with {-o, json, app} left.
Command::Found Command::Find(const std::vector<std::string>& args) {
  Command* c = this;
  std::vector<std::string> rest = args;
  for (;;) {
    std::vector<std::string> words = c->StripFlags(rest);
    if (words.empty()) break;
    Command* next = c->FindNext(words[0]);
    if (!next) break;
    rest = WithoutFirst(rest, words[0]);
    c = next;
  }
  Found found{c, rest, Ok()};
  // A sub-command is not checked here; its surplus words go to its own argument rule or, without
  // one, to its run.
  if (!c->spec_.args && c->HasSubCommands() && !c->parent_) {
    // Without a rule of its own, the root takes no word that names no
    // sub-command.
    std::vector<std::string> words = c->StripFlags(rest);
    if (!words.empty()) {
      found.status = Fail(NewCommandError(
          Failure::kUnknownCommand,
          Sprintf("unknown command %q for %q%s", words[0], c->CommandPath(), c->FindSuggestions(words[0]))));
    }
  }
  return found;
}

Status Command::ValidateArgs(const std::vector<std::string>& args) const {
  if (!spec_.args) return Ok();
  return spec_.args(*this, args);
}

Status Command::ValidateRequiredFlags() {
  std::string missing;
  for (const auto& f : flags_.Sorted()) {
    if (f->required && !f->changed) missing += (missing.empty() ? "" : "\", \"") + f->name;
  }
  if (missing.empty()) return Ok();
  return Fail(NewCommandError(Failure::kRequiredFlags, "required flag(s) \"" + missing + "\" not set"));
}

Status Command::ValidateFlagGroups() {
  if (disable_flag_parsing_) return Ok();
  // Each group is keyed by its names in declaration order; groups are checked
  // in key order, and only when all their flags exist here.
  using GroupStates = std::map<std::string, std::map<std::string, bool>>;
  auto collect = [this](const std::vector<std::vector<std::string>>& groups) {
    GroupStates out;
    for (const auto& names : groups) {
      bool all =
          std::all_of(names.begin(), names.end(), [&](const std::string& n) { return flags_.Lookup(n); });
      if (!all) continue;
      // The key keeps the declared order for the messages, while the inner map sorts the names
      // listed as missing or set.
      auto& entry = out[JoinNames(names)];
      for (const std::string& n : names) entry[n] = flags_.Lookup(n)->changed;
    }
    return out;
  };
  auto names_where = [](const std::map<std::string, bool>& group, bool set) {
    std::vector<std::string> out;
    for (const auto& [name, is_set] : group) {
      if (is_set == set) out.push_back(name);
    }
    return out;
  };
  for (const auto& [key, group] : collect(required_together_)) {
    std::vector<std::string> unset = names_where(group, false);
    // All set or none set is fine. With user and password grouped and only user set, unset is
    // {password}, 1 of 2, and the check fails.
    if (unset.empty() || unset.size() == group.size()) continue;
    return Fail(GroupError(Sprintf(
        "if any flags in the group [%s] are set they must all be set; missing [%s]", key, JoinNames(unset))));
  }
  for (const auto& [key, group] : collect(one_required_)) {
    if (!names_where(group, true).empty()) continue;
    return Fail(GroupError(Sprintf("at least one of the flags in the group [%s] is required", key)));
  }
  for (const auto& [key, group] : collect(mutually_exclusive_)) {
    std::vector<std::string> set = names_where(group, true);
    if (set.size() < 2) continue;
    return Fail(GroupError(
        Sprintf("if any flags in the group [%s] are set none of the others can be; [%s] were all set", key,
                JoinNames(set))));
  }
  return Ok();
}

Status Command::ExecuteHere(const std::vector<std::string>& a) {
  // Must come before the parse, which would otherwise not know --help and --version.
  InitDefaultHelpFlag();
  InitDefaultVersionFlag();
  if (!disable_flag_parsing_) {
    MergePersistentFlags();
    Status parsed = flags_.Parse(a);
    if (!parsed) {
      const FlagErrorFunc* handler = FlagErrorHandler();
      return Fail(handler ? (*handler)(*this, parsed.error()) : parsed.error());
    }
  }
  // Asked before the argument rule and the flag checks, so that --help works even when required
  // arguments or flags are absent.
  if (Result<bool> help = flags_.GetBool("help"); help && *help) return Fail(ErrHelp());
  if (Result<bool> version = flags_.GetBool("version"); !spec_.version.empty() && version && *version) {
    OutOrStdout() << (Name().empty() ? "" : Name() + " ") << "version " << spec_.version << "\n";
    return Ok();
  }
  if (!Runnable()) return Fail(ErrHelp());
  const std::vector<std::string>& args = disable_flag_parsing_ ? a : flags_.Args();
  TRY(ValidateArgs(args));
  // Stops at the nearest hook: one set on a command replaces those of its ancestors and does not
  // add to them. The hook gets the running command, not the one it was set on.
  for (Command* p = this; p; p = p->parent_) {
    if (p->spec_.persistent_pre_run) {
      TRY(p->spec_.persistent_pre_run(*this, args));
      break;
    }
  }
  if (spec_.pre_run) TRY(spec_.pre_run(*this, args));
  TRY(ValidateRequiredFlags());
  TRY(ValidateFlagGroups());
  // A failed run returns here, so no post-run is called after it.
  TRY(spec_.run(*this, args));
  if (spec_.post_run) TRY(spec_.post_run(*this, args));
  for (Command* p = this; p; p = p->parent_) {
    if (p->spec_.persistent_post_run) {
      TRY(p->spec_.persistent_post_run(*this, args));
      break;
    }
  }
  return Ok();
}

ExecuteResult Command::ExecuteContextC(Context ctx) {
  Root().ctx_ = std::move(ctx);
  return ExecuteC();
}

ExecuteResult Command::ExecuteC() {
  if (parent_) return Root().ExecuteC();
  InitDefaultHelpCommand();
  AddCompletionCommands(*this);
  // Has to be in the tree before Find, which would otherwise not know the word; it is added only
  // for a line that starts with it.
  if (!args_.empty() && args_[0] == kCompleteRequestCommand) AddCompleteRequestCommand(*this);

  Found found = Find(args_);
  if (!found.status) {
    Command& c = *found.command;
    // Find fails only at the root, so c is the root and its setting alone decides.
    if (!c.spec_.silence_errors) {
      c.ErrOrStderr() << "Error: " << found.status.error().Message() << "\n"
                      << "Run '" << c.CommandPath() << " --help' for usage.\n";
    }
    return {&c, found.status};
  }
  Command& cmd = *found.command;
  cmd.ctx_ = ctx_;
  Status st = cmd.ExecuteHere(found.args);
  if (!st) {
    if (st.error().SameAs(ErrHelp())) {
      cmd.Help();
      return {&cmd, Ok()};
    }
    // Either the command or the root can silence this. The text goes to the root's streams, even
    // when the command has its own.
    if (!cmd.spec_.silence_errors && !spec_.silence_errors) {
      ErrOrStderr() << "Error: " << st.error().Message() << "\n";
    }
    if (!cmd.spec_.silence_usage && !spec_.silence_usage) {
      OutOrStderr() << cmd.UsageString() << "\n";
    }
  }
  return {&cmd, st};
}

}  // namespace base::command
