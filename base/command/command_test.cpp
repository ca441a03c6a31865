// Behaviour that the reference-library oracle does not cover: the one-required
// group, hook order and short-circuits, failure kinds, the framework's own
// printing, streams, the context, completion and value quirks.
#include "base/command/command.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "base/command/completion.hpp"

namespace base::command {
namespace {

using Args = std::vector<std::string>;

// result.command points into the command tree, so it may be read only while the root is alive; the
// two strings are copies and outlive it.
struct Outcome {
  std::string out, err;
  ExecuteResult result;
};

// Points the root at streams local to this call, runs it and copies their text out. The root keeps
// pointers to streams that are then gone, so a test that runs the same tree again must come
// through here, where new ones are set first.
Outcome Execute(Command& root, Args args) {
  std::ostringstream out, err;
  root.SetOut(&out);
  root.SetErr(&err);
  root.SetArgs(std::move(args));
  Outcome r;
  r.result = root.ExecuteC();
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Success gives "", so a table can state "no error" as an empty string; error() is read only when
// the status is a failure.
std::string ErrorText(const Outcome& r) { return r.result.status ? "" : r.result.status.error().Message(); }

TEST(Command, FlagGroupsAreCheckedInOrder) {
  // Required-together before one-required before mutually exclusive.
  auto make = [] {
    auto root = std::make_unique<Command>(CommandSpec{.use = "t"});
    Command& c = root->AddCommand(
        CommandSpec{.use = "pin", .run = [](Command&, const Args&) -> Status { return Ok(); }});
    c.Flags().Bool("pin", "", false, "");
    c.Flags().Bool("unpin", "", false, "");
    c.Flags().String("version", "", "", "");
    // The groups are marked in another order than they are checked in, so a pass cannot come from
    // the order of registration.
    c.MarkFlagsOneRequired({"pin", "unpin"});
    c.MarkFlagsMutuallyExclusive({"pin", "unpin"});
    c.MarkFlagsRequiredTogether({"pin", "version"});
    return root;
  };
  struct Case {
    Args args;
    std::string error;
  };
  // The second case breaks two rules at once: without --pin, [pin version] is incomplete and [pin
  // unpin] has no member set, and the message must be that of the together rule. The third case
  // satisfies both of these and so reaches the exclusive rule.
  const Case cases[] = {
      {{"pin"}, "at least one of the flags in the group [pin unpin] is required"},
      {{"pin", "--version", "v"},
       "if any flags in the group [pin version] are set they must all be set; missing [pin]"},
      {{"pin", "--pin", "--unpin", "--version", "v"},
       "if any flags in the group [pin unpin] are set none of the others can be; [pin unpin] were all set"},
      {{"pin", "--unpin"}, ""},
      {{"pin", "--pin", "--version", "v"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    // A new tree per case keeps a flag set by one command line from counting as given in the next.
    auto root = make();
    Outcome r = Execute(*root, c.args);
    EXPECT_EQ(ErrorText(r), c.error);
    if (!c.error.empty()) {
      EXPECT_EQ(FailureOf(r.result.status.error()), Failure::kFlagGroup);
    }
  }
}

TEST(Command, HookOrderAndShortCircuits) {
  std::vector<std::string> trace;
  std::string fail_at;
  // Builds a hook that logs "name:command" before it fails, so the failing hook is in the trace
  // too. The command is the one being run, not the one that declares the hook. trace and fail_at
  // are held by reference and show later changes; name is copied because the parameter ends with
  // this call.
  auto step = [&](std::string name) {
    return [&trace, &fail_at, name](Command& cmd, const Args&) -> Status {
      trace.push_back(name + ":" + cmd.Name());
      if (name == fail_at) return Fail(NewError(name + " failed"));
      return Ok();
    };
  };
  // Both the root and the group declare persistent hooks, and the nearest pair wins: leaf gets the
  // group's and not the root's, while plain, directly under the root, gets the root's.
  auto make = [&] {
    auto root = std::make_unique<Command>(CommandSpec{
        .use = "t", .persistent_pre_run = step("root-ppre"), .persistent_post_run = step("root-ppost")});
    Command& group = root->AddCommand(CommandSpec{
        .use = "g", .persistent_pre_run = step("g-ppre"), .persistent_post_run = step("g-ppost")});
    Command& leaf = group.AddCommand(CommandSpec{.use = "leaf",
                                                 .args = ExactArgs(1),
                                                 .pre_run = step("pre"),
                                                 .run = step("run"),
                                                 .post_run = step("post")});
    leaf.Flags().String("need", "", "", "");
    EXPECT_TRUE(leaf.MarkFlagRequired("need"));
    root->AddCommand(CommandSpec{.use = "plain", .run = step("run")});
    return root;
  };
  struct Case {
    Args args;
    std::string fail_at;
    std::vector<std::string> trace;
    std::string error;
  };
  // In the fourth row the argument count is right but --need is missing: both pre-run hooks have
  // run by then, and run has not. After a failure nothing later is called, the post-run hooks
  // included, so a failing "run" leaves three entries, not five.
  const Case cases[] = {
      {{"g", "leaf", "x", "--need", "1"},
       "",
       {"g-ppre:leaf", "pre:leaf", "run:leaf", "post:leaf", "g-ppost:leaf"},
       ""},
      {{"plain"}, "", {"root-ppre:plain", "run:plain", "root-ppost:plain"}, ""},
      // The argument rule comes before any hook; required flags after the pre-run.
      {{"g", "leaf"}, "", {}, "accepts 1 arg(s), received 0"},
      {{"g", "leaf", "x"}, "", {"g-ppre:leaf", "pre:leaf"}, "required flag(s) \"need\" not set"},
      {{"g", "leaf", "x", "--need", "1"}, "g-ppre", {"g-ppre:leaf"}, "g-ppre failed"},
      {{"g", "leaf", "x", "--need", "1"}, "pre", {"g-ppre:leaf", "pre:leaf"}, "pre failed"},
      {{"g", "leaf", "x", "--need", "1"}, "run", {"g-ppre:leaf", "pre:leaf", "run:leaf"}, "run failed"},
      // Help and a bad flag stop before every hook.
      {{"g", "leaf", "--help"}, "", {}, ""},
      {{"g", "leaf", "--nope"}, "", {}, "unknown flag: --nope"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    trace.clear();
    fail_at = c.fail_at;
    auto root = make();
    Outcome r = Execute(*root, c.args);
    EXPECT_EQ(trace, c.trace);
    EXPECT_EQ(ErrorText(r), c.error);
    // The specs leave the silence fields unset, and with those defaults even the failing cases
    // must write nothing to err.
    EXPECT_EQ(r.err, "");
  }
}

TEST(Command, FailuresCarryTheirKindAndTheFailingCommand) {
  auto make = [] {
    auto root = std::make_unique<Command>(CommandSpec{.use = "t"});
    Command& leaf = root->AddCommand(CommandSpec{
        .use = "leaf", .args = MaximumNArgs(1), .run = [](Command&, const Args&) -> Status { return Ok(); }});
    leaf.Flags().Int("n", "n", 0, "");
    leaf.Flags().String("need", "", "", "");
    EXPECT_TRUE(leaf.MarkFlagRequired("need"));
    root->AddCommand(CommandSpec{
        .use = "none", .args = NoArgs(), .run = [](Command&, const Args&) -> Status { return Ok(); }});
    return root;
  };
  struct Case {
    Args args;
    Failure failure;
    std::string command;
  };
  // "leaf a b" also lacks --need, yet gets kArgs because the argument rule comes first. "leaf"
  // alone satisfies MaximumNArgs(1) with zero words and so gets to the required flag. NoArgs
  // reports a stray word as an unknown command on "none" itself; "nope" matches nothing, so the
  // failing command is the root.
  const Case cases[] = {
      {{"leaf", "-n", "x"}, Failure::kFlag, "leaf"},     {{"leaf", "--bogus"}, Failure::kFlag, "leaf"},
      {{"leaf", "a", "b"}, Failure::kArgs, "leaf"},      {{"leaf"}, Failure::kRequiredFlags, "leaf"},
      {{"none", "a"}, Failure::kUnknownCommand, "none"}, {{"nope"}, Failure::kUnknownCommand, "t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto root = make();
    Outcome r = Execute(*root, c.args);
    ASSERT_FALSE(r.result.status);
    EXPECT_EQ(FailureOf(r.result.status.error()), c.failure);
    EXPECT_EQ(r.result.command->Name(), c.command);
  }
  EXPECT_EQ(FailureOf(NewError("other")), std::nullopt);
}

TEST(Command, FlagErrorFuncSeesTheFlagFailureVerbatim) {
  auto root = std::make_unique<Command>(CommandSpec{.use = "t"});
  Command& leaf = root->AddCommand(
      CommandSpec{.use = "leaf", .run = [](Command&, const Args&) -> Status { return Ok(); }});
  leaf.Flags().Int("n", "", 0, "");
  std::string seen;
  // Set on the root but called for a failure in leaf, with leaf as cmd. %w keeps the original
  // error inside the new one, which lets FailureOf find the kind afterwards.
  root->SetFlagErrorFunc([&seen](Command& cmd, const Error& err) {
    seen = cmd.Name() + ": " + err.Message();
    return Errorf("wrapped: %w", err);
  });
  // The value holds a percent sign, which could come out changed if the message were used as a
  // format string on its way to the hook.
  Outcome r = Execute(*root, {"leaf", "--n=100%"});
  EXPECT_EQ(
      seen,
      "leaf: invalid argument \"100%\" for \"--n\" flag: strconv.ParseInt: parsing \"100%\": invalid syntax");
  ASSERT_FALSE(r.result.status);
  EXPECT_EQ(FailureOf(r.result.status.error()), Failure::kFlag);  // still found through the wrap
}

// Silence set on either the root or the failing command is enough: the second and third blocks
// each silence one of the two and expect nothing on both streams.
TEST(Command, PrintsErrorAndUsageOnlyWhenNotSilenced) {
  auto make = [](bool silence_root, bool silence_leaf) {
    auto root = std::make_unique<Command>(
        CommandSpec{.use = "t", .silence_errors = silence_root, .silence_usage = silence_root});
    root->AddCommand(CommandSpec{.use = "leaf",
                                 .args = NoArgs(),
                                 .run = [](Command&, const Args&) -> Status { return Ok(); },
                                 .silence_errors = silence_leaf,
                                 .silence_usage = silence_leaf});
    return root;
  };
  const std::string usage = "Usage:\n  t leaf [flags]\n\nFlags:\n  -h, --help   help for leaf\n";
  {
    auto root = make(false, false);
    Outcome r = Execute(*root, {"leaf", "x"});
    EXPECT_EQ(r.err, "Error: unknown command \"x\" for \"t leaf\"\n");
    EXPECT_EQ(r.out, usage + "\n");
  }
  {
    auto root = make(false, true);
    Outcome r = Execute(*root, {"leaf", "x"});
    EXPECT_EQ(r.err + r.out, "");
  }
  {
    auto root = make(true, false);
    Outcome r = Execute(*root, {"leaf", "x"});
    EXPECT_EQ(r.err + r.out, "");
    // The usage of the failing command is there for the caller to print.
    EXPECT_EQ(r.result.command->UsageString(), usage);
  }
}

// The shorthand -v already belongs to --verbose, so --version must be added without one; its help
// line starts with blanks where "-v, " would stand.
TEST(Command, VersionFlagTakesVOnlyWhenFree) {
  auto make = [] {
    auto root = std::make_unique<Command>(CommandSpec{.use = "t", .version = "1.0"});
    root->PersistentFlags().Int32("verbose", "v", 0, "Verbosity");
    root->AddCommand(CommandSpec{.use = "x", .run = [](Command&, const Args&) -> Status { return Ok(); }});
    return root;
  };
  // The tree is a temporary that ends with this statement, so afterwards only the strings of the
  // Outcome are read, not result.command.
  Outcome help = Execute(*make(), {"--help"});
  EXPECT_NE(help.out.find("      --version         version for t\n"), std::string::npos) << help.out;
  Outcome version = Execute(*make(), {"--version"});
  EXPECT_EQ(version.out, "t version 1.0\n");
}

// The streams and the context are given to the root alone, and the child must reach them through
// cmd. Execute does not fit here: it sets no input stream and passes no context.
TEST(Command, StreamsAndContextReachTheRun) {
  auto root = std::make_unique<Command>(CommandSpec{.use = "t"});
  root->AddCommand(CommandSpec{.use = "echo", .run = [](Command& cmd, const Args&) -> Status {
                                 std::string line;
                                 std::getline(cmd.InOrStdin(), line);
                                 const std::any* who = cmd.context().Value("who");
                                 // any_cast needs the exact stored type. The caller therefore
                                 // wraps the text in std::string: a bare literal would be stored
                                 // as const char* and this cast would throw.
                                 cmd.OutOrStdout() << line << " " << std::any_cast<std::string>(*who) << "\n";
                                 cmd.ErrOrStderr() << "done\n";
                                 return Ok();
                               }});
  std::istringstream in("hello\n");
  std::ostringstream out, err;
  root->SetIn(&in);
  root->SetOut(&out);
  root->SetErr(&err);
  root->SetArgs({"echo"});
  ExecuteResult r = root->ExecuteContextC(Context::Background().WithValue("who", std::string("world")));
  ASSERT_TRUE(r.status);
  EXPECT_EQ(out.str(), "hello world\n");
  EXPECT_EQ(err.str(), "done\n");
}

TEST(Command, PersistentFlagGivenToChildReadsAsGivenOnRoot) {
  auto root = std::make_unique<Command>(CommandSpec{.use = "t"});
  root->PersistentFlags().String("config", "", "", "");
  bool root_changed = false;
  std::string value;
  root->AddCommand(CommandSpec{.use = "c", .run = [&](Command& cmd, const Args&) -> Status {
                                 // Reads the root's own flag set although the flag was written
                                 // after the child's name, so the two commands must share the
                                 // flag's state.
                                 root_changed = cmd.Root().PersistentFlags().Changed("config");
                                 value = *cmd.Flags().GetString("config");
                                 return Ok();
                               }});
  ASSERT_TRUE(Execute(*root, {"c", "--config="}).result.status);
  EXPECT_TRUE(root_changed);  // given, even though empty
  EXPECT_EQ(value, "");
}

TEST(Command, LazyCommandsAreBuiltOnlyWhenNeededAndBehaveAsBuiltOnes) {
  // Three sub-commands of the root: a runnable one with a flag, a group whose
  // own sub-command runs, and a hidden one; the same tree is built eagerly
  // and lazily, and every command line must print the same in both.
  std::vector<std::string> built;
  // Works in two steps: factory(n) builds nothing and returns a function; calling that function
  // records the name and builds the command. The lazy tree is handed the function, the eager one
  // calls it at once.
  auto factory = [&built](std::string name) -> std::function<std::unique_ptr<Command>()> {
    return [&built, name] {
      built.push_back(name);
      auto run = [](Command& cmd, const Args&) -> Status {
        cmd.OutOrStdout() << "ran " << cmd.CommandPath() << "\n";
        return Ok();
      };
      if (name == "group") {
        auto group = std::make_unique<Command>(CommandSpec{.use = "group", .short_help = "A group"});
        group->AddCommand(CommandSpec{.use = "leaf", .short_help = "A leaf", .run = run})
            .Flags()
            .Bool("deep", "", false, "Go deep");
        return group;
      }
      auto cmd = std::make_unique<Command>(CommandSpec{.use = name + " [ARG]",
                                                       .aliases = name == "alpha" ? Args{"al"} : Args{},
                                                       .short_help = "The " + name + " command",
                                                       .hidden = name == "hidden",
                                                       .run = run});
      cmd->Flags().String("level", "l", "low", "How high");
      return cmd;
    };
  };
  const std::vector<std::string> names = {"group", "alpha", "hidden"};
  auto make = [&](bool lazy) {
    auto root = std::make_unique<Command>(CommandSpec{.use = "t", .short_help = "The tool"});
    root->PersistentFlags().String("output", "o", "", "Format");
    for (const std::string& n : names) {
      if (lazy) {
        // Name and alias are given here as well because "al" must match before the factory has
        // run; they have to agree with what the factory sets.
        root->AddLazyCommand(n, n == "alpha" ? Args{"al"} : Args{}, factory(n));
      } else {
        root->AddCommand(factory(n)());
      }
    }
    return root;
  };
  struct Case {
    Args args;
    std::vector<std::string> built;  // by the lazy tree
  };
  // Naming one command builds that one alone, also when help or completion goes below it. A
  // listing needs all three, the hidden one too, since only its built spec says that it is hidden.
  // An unknown word such as "grop" also builds all, in the order they were added.
  const Case cases[] = {
      {{"alpha", "-l", "high", "x"}, {"alpha"}},
      {{"al", "--output=json"}, {"alpha"}},
      {{"group", "leaf", "--deep"}, {"group"}},
      {{"help", "group", "leaf"}, {"group"}},
      {{"alpha", "--help"}, {"alpha"}},
      {{"hidden"}, {"hidden"}},
      {{"--help"}, names},
      {{}, names},
      {{"grop"}, names},
      {{"__complete", ""}, names},
      {{"__complete", "group", ""}, {"group"}},
      {{"__complete", "alpha", "-"}, {"alpha"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto eager = make(false);
    Outcome want = Execute(*eager, c.args);
    // The eager tree has just recorded all three names, so this clears them before the lazy tree
    // is made. The check after that shows that registering runs no factory.
    built.clear();
    auto lazy = make(true);
    EXPECT_TRUE(built.empty());
    Outcome got = Execute(*lazy, c.args);
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(got.err, want.err);
    EXPECT_EQ(ErrorText(got), ErrorText(want));
    EXPECT_EQ(got.result.command->CommandPath(), want.result.command->CommandPath());
    EXPECT_EQ(built, c.built);
  }
  // The root's help lists every command but the hidden one, in name order.
  auto lazy = make(true);
  EXPECT_NE(Execute(*lazy, {"--help"})
                .out.find("Available Commands:\n"
                          "  alpha       The alpha command\n"
                          "  completion  Generate the autocompletion script for the specified shell\n"
                          "  group       A group\n"
                          "  help        Help about any command\n\n"),
            std::string::npos);
}

TEST(Completion, RequestListsCandidates) {
  auto make = [] {
    auto root = std::make_unique<Command>(CommandSpec{.use = "t"});
    Command& get = root->AddCommand(CommandSpec{.use = "get",
                                                .short_help = "Get things",
                                                .run = [](Command&, const Args&) -> Status { return Ok(); }});
    get.Flags().String("output", "o", "", "Output format");
    get.Flags().Bool("all", "a", false, "All of them");
    root->AddCommand(CommandSpec{
        .use = "gone", .hidden = true, .run = [](Command&, const Args&) -> Status { return Ok(); }});
    return root;
  };
  struct Case {
    Args args;
    std::string out;
  };
  // A candidate line is the word, a tab and its description; the last line is ":" and a number.
  // "-" lists both forms of a flag, "--o" the long form alone. In the last two rows there is
  // nothing to offer: first a flag's value, then a command without sub-commands or valid_args.
  const Case cases[] = {
      {{"__complete", "g"}, "get\tGet things\n:4\n"},
      {{"__complete", "h"}, "help\tHelp about any command\n:4\n"},
      {{"__complete", "get", "--o"}, "--output\tOutput format\n:4\n"},
      {{"__complete", "get", "-"},
       "--all\tAll of them\n-a\tAll of them\n--help\thelp for get\n-h\thelp for get\n--output\tOutput "
       "format\n-o\tOutput format\n:4\n"},
      {{"__complete", "get", "-o", ""}, ":0\n"},
      {{"__complete", "get", ""}, ":0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto root = make();
    Outcome r = Execute(*root, c.args);
    ASSERT_TRUE(r.result.status) << ErrorText(r);
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(Completion, ValidArgsForTheFirstArgument) {
  auto root = std::make_unique<Command>(CommandSpec{.use = "t"});
  Command& get = root->AddCommand(CommandSpec{.use = "get",
                                              .valid_args = {"app", "env", "environment-type"},
                                              .run = [](Command&, const Args&) -> Status { return Ok(); }});
  get.Flags().String("output", "o", "", "Output format");
  // "-o json" is a flag and its value, so the empty word after it is still the first argument and
  // gets all three. After "env" it is the second, and nothing is offered. "x" matches no entry,
  // which gives 0 rather than 4.
  const std::pair<Args, std::string> cases[] = {
      {{"__complete", "get", "e"}, "env\nenvironment-type\n:4\n"},
      {{"__complete", "get", "-o", "json", ""}, "app\nenv\nenvironment-type\n:4\n"},
      {{"__complete", "get", "env", ""}, ":0\n"},
      {{"__complete", "get", "x"}, ":0\n"},
  };
  for (const auto& [args, want] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    Outcome r = Execute(*root, args);
    ASSERT_TRUE(r.result.status) << ErrorText(r);
    EXPECT_EQ(r.out, want);
  }
}

TEST(Completion, ScriptsCallTheProgramBack) {
  for (const char* shell : {"bash", "zsh", "fish"}) {
    SCOPED_TRACE(shell);
    auto root = std::make_unique<Command>(CommandSpec{.use = "my-tool"});
    root->AddCommand(CommandSpec{.use = "x", .run = [](Command&, const Args&) -> Status { return Ok(); }});
    Outcome r = Execute(*root, {"completion", shell});
    ASSERT_TRUE(r.result.status) << ErrorText(r);
    EXPECT_NE(r.out.find("__complete"), std::string::npos);
    // The dash is replaced in the function name, while the command itself is still called
    // "my-tool".
    EXPECT_NE(r.out.find("__my_tool_complete"), std::string::npos);
    EXPECT_NE(r.out.find("my-tool"), std::string::npos);
  }
  auto root = std::make_unique<Command>(CommandSpec{.use = "t"});
  root->AddCommand(CommandSpec{.use = "x", .run = [](Command&, const Args&) -> Status { return Ok(); }});
  // Must be set before the run, because the completion command copies this setting when it is
  // registered.
  root->SetCompletionCommandHidden(true);
  Outcome help = Execute(*root, {"--help"});
  EXPECT_EQ(help.out.find("completion"), std::string::npos);
  // Hiding takes the command out of the listing but leaves it callable.
  EXPECT_TRUE(Execute(*root, {"completion", "zsh"}).result.status);

  // Help without a shell; an unknown shell fails rather than print help.
  Outcome bare = Execute(*root, {"completion"});
  ASSERT_TRUE(bare.result.status) << ErrorText(bare);
  EXPECT_NE(bare.out.find("Available Commands:"), std::string::npos) << bare.out;
  // No sub-command has this name, so the word reaches completion itself as an argument and its
  // argument rule rejects it.
  Outcome unknown = Execute(*root, {"completion", "powershell"});
  EXPECT_EQ(ErrorText(unknown), "unknown shell \"powershell\", expected one of: bash, zsh, fish");
  EXPECT_EQ(unknown.out.find("Available Commands:"), std::string::npos) << unknown.out;
}

}  // namespace
}  // namespace base::command
