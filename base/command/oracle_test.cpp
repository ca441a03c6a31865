// Runs the command lines of testdata/oracle.json through the same two trees
// that tools/oracles/command/main.go builds with the reference library, and
// compares standard output, standard error and the error text byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/command/command.hpp"

namespace base::command {
namespace {

using Args = std::vector<std::string>;

// Joins the names of the flags set on the command line with commas, in the order of Sorted(). The
// run functions print it so that the comparison also covers which flags count as changed, not just
// their values.
std::string Changed(Command& cmd) {
  std::string out;
  for (const auto& f : cmd.Flags().Sorted()) {
    if (f->changed) out += (out.empty() ? "" : ",") + f->name;
  }
  return out;
}

// Makes a callback that prints its tag, the command it was handed and the arguments. The lines in
// standard output thus record which hooks ran, for which command and in what order. The tag is
// captured by value because the callback outlives this call.
RunFunc Hook(std::string name) {
  return [name](Command& cmd, const Args& args) -> Status {
    cmd.OutOrStdout() << Sprintf("[%s %s %q]\n", name, cmd.Name(), args);
    return Ok();
  };
}

// The larger tree, covering inherited and shadowed flags, argument count rules, hook order, flag
// groups, required flags and a hidden command. The root owns the commands below it; the references
// that AddCommand returns are used to attach flags and children.
std::unique_ptr<Command> AppTree() {
  auto root = std::make_unique<Command>(CommandSpec{
      .use = "app [verb]",
      .short_help = "app is a test tool",
      .long_help = "app is a tool to test the command framework.\n\nFind more information at nowhere.  \n",
      .persistent_pre_run = Hook("root-ppre"),
  });
  // Wraps flag errors with the name of the command passed in, so the compared error text also
  // shows which command that was.
  root->SetFlagErrorFunc(
      [](Command& c, const Error& err) { return Errorf("bad flags for %s: %w", c.Name(), err); });
  // The run functions further down read "output" and "verbose" through their own cmd.Flags(), so
  // these root flags must be reachable there by the time a command runs.
  FlagSet& pf = root->PersistentFlags();
  pf.String("output", "o", "table", "The output format. One of: (json, yaml, table).");
  pf.String("token", "", "", "The authentication token to use for requests.");
  pf.Int32("verbose", "v", 0, "Number for the log level verbosity, from 0 (low) to 9 (high).");
  pf.String("config", "", "", "Path to the config file to use.");

  Command& get = root->AddCommand(CommandSpec{
      .use = "get [(-o|--output=)json|yaml] TYPE [ID]",
      .aliases = {"g", "fetch"},
      .short_help = "Output one or more objects",
      .long_help = "Output one or more objects.",
      .example = "  # Get an application\n  app get app my-app",
      .args = RangeArgs(1, 2),
      .run = [](Command& cmd, const Args& args) -> Status {
        // Prints every kind of flag value at once. The results are dereferenced unchecked, so each
        // name and getter type must match a declaration: "num" is an Int and "verbose" an Int32.
        // The flags of this command are declared after this function is created, which works
        // because it runs only during Execute.
        FlagSet& f = cmd.Flags();
        cmd.OutOrStdout() << Sprintf(
            "get args=%q output=%q num=%d all=%t quiet=%t verbose=%d file=%q tag=%q set=%v changed=%s "
            "dash=%d\n",
            args, *f.GetString("output"), *f.GetInt("num"), *f.GetBool("all"), *f.GetBool("quiet"),
            *f.GetInt32("verbose"), *f.GetStringArray("file"), *f.GetStringSlice("tag"),
            *f.GetStringToString("set"), Changed(cmd), f.ArgsLenAtDash());
        return Ok();
      },
  });
  get.Flags().StringArray("file", "f", {}, "Path to a file. Use - to indicate standard-input.");
  // The default is not empty, which exercises the replace-then-append rule: --tag a --tag b gives
  // a and b, without x.
  get.Flags().StringSlice("tag", "t", {"x"}, "Tags to match");
  get.Flags().StringToString("set", "s", {}, "Set key-value params");
  get.Flags().Int("num", "n", 5, "How many to show");
  get.Flags().Bool("all", "a", false, "Show all");
  // The line break inside the description is deliberate input for the layout of the usage text.
  get.Flags().Bool("quiet", "q", false, "Print nothing\nbut the IDs");
  get.Flags().Bool("wide", "", true, "Use the `width` of the terminal");

  // Has a persistent pre-run hook of its own below a root that has one too, so the printed trace
  // shows which of them takes effect for the children. It has no run function and serves to group
  // them.
  Command& create = root->AddCommand(CommandSpec{
      .use = "create",
      .short_help = "Create an object",
      .persistent_pre_run = Hook("create-ppre"),
  });
  Command& app = create.AddCommand(CommandSpec{
      .use = "app NAME",
      .short_help = "Create an application",
      .args = ExactArgs(1),
      .pre_run = Hook("pre"),
      .run = [](Command& cmd, const Args& args) -> Status {
        // Reports the "output" value this command sees next to whether the root's flag of that
        // name was changed, which tells the two flags apart.
        cmd.OutOrStdout() << Sprintf("app args=%q output=%q root-changed=%t changed=%s\n", args,
                                     *cmd.Flags().GetString("output"),
                                     cmd.Root().PersistentFlags().Changed("output"), Changed(cmd));
        return Ok();
      },
      .post_run = Hook("post"),
  });
  app.Flags().String("name", "", "", "The application name");
  // Same name as the root's persistent flag but with another default, "yaml" instead of "table",
  // so it tests shadowing.
  app.Flags().String("output", "", "yaml", "Where to write it");

  Command& secret = create.AddCommand(CommandSpec{
      .use = "secret",
      .short_help = "Create a secret",
      .args = NoArgs(),
      .pre_run = [](Command& cmd, const Args&) -> Status {
        // Adds a requirement while the command is already running, which has an effect only if
        // required flags are checked after pre_run. The test is whether the flag was given, not
        // whether it is true.
        if (cmd.Flags().Changed("is-secret-ref")) return cmd.MarkFlagRequired("secret-store");
        return Ok();
      },
      .run = Hook("secret"),
  });
  secret.Flags().StringArray("file", "", {}, "Read from a file");
  secret.Flags().Bool("stdin", "", false, "Read the value from stdin.");
  secret.Flags().Bool("is-secret-ref", "", false, "Saves the value as a secret reference.");
  secret.Flags().String("secret-store", "", "", "Secret store to which save secret");
  secret.MarkFlagsMutuallyExclusive({"file", "stdin"});

  Command& pin = create.AddCommand(CommandSpec{
      .use = "pin ID",
      .short_help = "Pin or unpin",
      .args = MaximumNArgs(1),
      .run = Hook("pin"),
  });
  pin.Flags().Bool("pin", "", false, "Flag to pin the resource");
  pin.Flags().Bool("unpin", "", false, "Flag to unpin the resource");
  pin.Flags().String("version", "", "", "Target resource version ID");
  // Together the three groups accept no flags at all, --unpin alone, or --pin with --version. Some
  // inputs break two groups at once: --pin --unpin violates this one and also lacks the version
  // that pin needs, so the expected error depends on which group is checked first.
  pin.MarkFlagsMutuallyExclusive({"pin", "unpin"});
  pin.MarkFlagsMutuallyExclusive({"unpin", "version"});
  pin.MarkFlagsRequiredTogether({"pin", "version"});

  Command& require =
      create.AddCommand(CommandSpec{.use = "require", .short_help = "Needs flags", .run = Hook("require")});
  require.Flags().String("a", "", "", "first");
  require.Flags().String("b", "", "", "second");
  require.Flags().String("c", "", "", "third");
  // Marked in the opposite order to their declaration, so an error naming both shows which order
  // the message follows. "c" stays optional.
  EXPECT_TRUE(require.MarkFlagRequired("b"));
  EXPECT_TRUE(require.MarkFlagRequired("a"));

  root->AddCommand(CommandSpec{
      .use = "version",
      .short_help = "Display version of app",
      .long_help = "Display version of app",
      .example = "# Output the current version\napp version",
      .run = [](Command& cmd, const Args&) -> Status {
        cmd.OutOrStdout() << "app version 1.0\n";
        return Ok();
      },
  });
  root->AddCommand(
      CommandSpec{.use = "secret-admin", .short_help = "Hidden", .hidden = true, .run = Hook("hidden")});
  // Has neither a run function nor children, unlike the other commands directly below this root.
  root->AddCommand(CommandSpec{.use = "topic", .short_help = "A help topic"});
  root->AddCommand(
      CommandSpec{.use = "min", .short_help = "Two or more", .args = MinimumNArgs(2), .run = Hook("min")});
  root->AddCommand(
      CommandSpec{.use = "none", .short_help = "Nothing at all", .args = NoArgs(), .run = Hook("none")});
  return root;
}

// A smaller tree whose root carries a version string and hides the completion command. It is built
// for any case whose tree is not "app".
std::unique_ptr<Command> AssistantTree() {
  auto root = std::make_unique<Command>(CommandSpec{
      .use = "veldra",
      .version = "example.com/veldra-cli v1.2.0 abc 2024-01-01T00:00:00Z",
      .persistent_pre_run = Hook("setup"),
      .silence_errors = false,
  });
  root->SetCompletionCommandHidden(true);
  root->PersistentFlags().Bool("debug", "d", false, "Increase log verbosity to debug level");
  root->PersistentFlags().String("log-file", "", "",
                                 "Direct structured logging output to the given log file rather than stderr");
  root->AddCommand(CommandSpec{.use = "install",
                               .short_help = "Show the installation configuration for clients",
                               .run = Hook("install")});
  root->AddCommand(CommandSpec{.use = "mcp",
                               .short_help = "Start the raw stdio mcp session normally used by LLM clients.",
                               .run = Hook("mcp")});
  Command& rpc = root->AddCommand(CommandSpec{
      .use = "rpc",
      .short_help = "Send an individual RPC message and observe the results.",
      .args = ExactArgs(1),
      .run = [](Command& cmd, const Args& args) -> Status {
        std::vector<std::string> pairs;
        // The map is ordered by key, so the printed pairs do not depend on the order on the
        // command line: b=2 given before a=1 still prints a=1 first.
        std::map<std::string, std::string> set = *cmd.Flags().GetStringToString("set");
        for (const auto& [k, v] : set) pairs.push_back(k + "=" + v);
        cmd.OutOrStdout() << Sprintf("rpc %q set=%q stdin=%t\n", args, pairs, *cmd.Flags().GetBool("stdin"));
        return Ok();
      },
  });
  rpc.Flags().StringToString("set", "s", {}, "Set key-value params");
  rpc.Flags().Bool("stdin", "", false, "Read params from stdin");
  return root;
}

TEST(Oracle, MatchesReferenceLibrary) {
  const char* dir = std::getenv("TVX_SOURCE_DIR");
  // Must stop the test here, since building a std::string from a null pointer is undefined.
  ASSERT_NE(dir, nullptr);
  std::ifstream in(std::string(dir) + "/base/command/testdata/oracle.json");
  ASSERT_TRUE(in.good());
  nlohmann::json cases = nlohmann::json::parse(in);
  // Guards against a cut-down data file, with which the loop would pass while checking little or
  // nothing. At least 101 cases are needed.
  ASSERT_GT(cases.size(), 100u);
  for (const auto& c : cases) {
    Args args = c["args"].get<Args>();
    std::string joined;
    // Quoting keeps argument boundaries visible in a failure message: one argument "a b" reads
    // differently from two.
    for (const auto& a : args) joined += " " + Quote(a);
    SCOPED_TRACE(c["tree"].get<std::string>() + joined);
    // Each case needs a new tree, because parsed values, changed marks and requirements added by a
    // hook stay in the commands after Execute.
    auto root = c["tree"] == "app" ? AppTree() : AssistantTree();
    std::ostringstream out, err;
    root->SetOut(&out);
    root->SetErr(&err);
    root->SetArgs(args);
    Status st = root->Execute();
    // Success is compared as an empty string. These checks do not stop the test, so one mismatch
    // still shows the other two texts and lets the remaining cases run.
    EXPECT_EQ(st ? "" : st.error().Message(), c["error"].get<std::string>());
    EXPECT_EQ(out.str(), c["stdout"].get<std::string>());
    EXPECT_EQ(err.str(), c["stderr"].get<std::string>());
  }
}

}  // namespace
}  // namespace base::command
