// Prints, for a table of command lines run through two fixture command trees,
// what the reference command-line library writes and returns. The output is
// committed as base/command/testdata/oracle.json; base/command/oracle_test.cpp
// builds the same trees with the C++ framework and compares.
//
// Run offline with Debian's golang-go and golang-github-spf13-cobra-dev:
//
//	HOME=$(mktemp -d) GO111MODULE=off GOPATH=/usr/share/gocode \
//	  go run tools/oracles/command/main.go > base/command/testdata/oracle.json
package main

import (
	"bytes"
	"encoding/json"
	"fmt"
	"os"
	"sort"
	"strings"

	"github.com/spf13/cobra"
	"github.com/spf13/pflag"
)

type result struct {
	Tree   string   `json:"tree"`
	Args   []string `json:"args"`
	Stdout string   `json:"stdout"`
	Stderr string   `json:"stderr"`
	Error  string   `json:"error"`
}

func changed(cmd *cobra.Command) string {
	var names []string
	cmd.Flags().VisitAll(func(f *pflag.Flag) {
		if f.Changed {
			names = append(names, f.Name)
		}
	})
	sort.Strings(names)
	return strings.Join(names, ",")
}

func hook(name string) func(*cobra.Command, []string) error {
	return func(cmd *cobra.Command, args []string) error {
		fmt.Fprintf(cmd.OutOrStdout(), "[%s %s %q]\n", name, cmd.Name(), args)
		return nil
	}
}

func appTree() *cobra.Command {
	root := &cobra.Command{
		Use:               "app [verb]",
		Short:             "app is a test tool",
		Long:              "app is a tool to test the command framework.\n\nFind more information at nowhere.  \n",
		SilenceErrors:     true,
		SilenceUsage:      true,
		PersistentPreRunE: hook("root-ppre"),
	}
	root.SetFlagErrorFunc(func(c *cobra.Command, err error) error {
		return fmt.Errorf("bad flags for %s: %w", c.Name(), err)
	})
	pf := root.PersistentFlags()
	pf.StringP("output", "o", "table", "The output format. One of: (json, yaml, table).")
	pf.String("token", "", "The authentication token to use for requests.")
	pf.Int32P("verbose", "v", 0, "Number for the log level verbosity, from 0 (low) to 9 (high).")
	pf.String("config", "", "Path to the config file to use.")

	get := &cobra.Command{
		Use:     "get [(-o|--output=)json|yaml] TYPE [ID]",
		Short:   "Output one or more objects",
		Long:    "Output one or more objects.",
		Aliases: []string{"g", "fetch"},
		Example: "  # Get an application\n  app get app my-app",
		Args:    cobra.RangeArgs(1, 2),
		RunE: func(cmd *cobra.Command, args []string) error {
			f := cmd.Flags()
			out, _ := f.GetString("output")
			num, _ := f.GetInt("num")
			all, _ := f.GetBool("all")
			quiet, _ := f.GetBool("quiet")
			files, _ := f.GetStringArray("file")
			tags, _ := f.GetStringSlice("tag")
			set, _ := f.GetStringToString("set")
			verbose, _ := f.GetInt32("verbose")
			fmt.Fprintf(cmd.OutOrStdout(), "get args=%q output=%q num=%d all=%t quiet=%t verbose=%d file=%q tag=%q set=%v changed=%s dash=%d\n",
				args, out, num, all, quiet, verbose, files, tags, set, changed(cmd), cmd.ArgsLenAtDash())
			return nil
		},
	}
	get.Flags().StringArrayP("file", "f", nil, "Path to a file. Use - to indicate standard-input.")
	get.Flags().StringSliceP("tag", "t", []string{"x"}, "Tags to match")
	get.Flags().StringToStringP("set", "s", nil, "Set key-value params")
	get.Flags().IntP("num", "n", 5, "How many to show")
	get.Flags().BoolP("all", "a", false, "Show all")
	get.Flags().BoolP("quiet", "q", false, "Print nothing\nbut the IDs")
	get.Flags().Bool("wide", true, "Use the `width` of the terminal")
	root.AddCommand(get)

	create := &cobra.Command{
		Use:               "create",
		Short:             "Create an object",
		PersistentPreRunE: hook("create-ppre"),
	}
	app := &cobra.Command{
		Use:      "app NAME",
		Short:    "Create an application",
		Args:     cobra.ExactArgs(1),
		PreRunE:  hook("pre"),
		PostRunE: hook("post"),
		RunE: func(cmd *cobra.Command, args []string) error {
			out, _ := cmd.Flags().GetString("output")
			fmt.Fprintf(cmd.OutOrStdout(), "app args=%q output=%q root-changed=%t changed=%s\n",
				args, out, cmd.Root().PersistentFlags().Changed("output"), changed(cmd))
			return nil
		},
	}
	app.Flags().String("name", "", "The application name")
	app.Flags().String("output", "yaml", "Where to write it")
	create.AddCommand(app)

	secret := &cobra.Command{
		Use:   "secret",
		Short: "Create a secret",
		Args:  cobra.NoArgs,
		PreRunE: func(cmd *cobra.Command, args []string) error {
			if cmd.Flags().Changed("is-secret-ref") {
				return cmd.MarkFlagRequired("secret-store")
			}
			return nil
		},
		RunE: hook("secret"),
	}
	secret.Flags().StringArray("file", nil, "Read from a file")
	secret.Flags().Bool("stdin", false, "Read the value from stdin.")
	secret.Flags().Bool("is-secret-ref", false, "Saves the value as a secret reference.")
	secret.Flags().String("secret-store", "", "Secret store to which save secret")
	secret.MarkFlagsMutuallyExclusive("file", "stdin")
	create.AddCommand(secret)

	pin := &cobra.Command{
		Use:   "pin ID",
		Short: "Pin or unpin",
		Args:  cobra.MaximumNArgs(1),
		RunE:  hook("pin"),
	}
	pin.Flags().Bool("pin", false, "Flag to pin the resource")
	pin.Flags().Bool("unpin", false, "Flag to unpin the resource")
	pin.Flags().String("version", "", "Target resource version ID")
	pin.MarkFlagsMutuallyExclusive("pin", "unpin")
	pin.MarkFlagsMutuallyExclusive("unpin", "version")
	pin.MarkFlagsRequiredTogether("pin", "version")
	create.AddCommand(pin)

	require := &cobra.Command{Use: "require", Short: "Needs flags", RunE: hook("require")}
	require.Flags().String("a", "", "first")
	require.Flags().String("b", "", "second")
	require.Flags().String("c", "", "third")
	_ = require.MarkFlagRequired("b")
	_ = require.MarkFlagRequired("a")
	create.AddCommand(require)
	root.AddCommand(create)

	root.AddCommand(&cobra.Command{
		Use:     "version",
		Short:   "Display version of app",
		Long:    "Display version of app",
		Example: "# Output the current version\napp version",
		RunE: func(cmd *cobra.Command, args []string) error {
			fmt.Fprintf(cmd.OutOrStdout(), "app version 1.0\n")
			return nil
		},
	})
	root.AddCommand(&cobra.Command{Use: "secret-admin", Short: "Hidden", Hidden: true, RunE: hook("hidden")})
	root.AddCommand(&cobra.Command{Use: "topic", Short: "A help topic"})
	root.AddCommand(&cobra.Command{Use: "min", Short: "Two or more", Args: cobra.MinimumNArgs(2), RunE: hook("min")})
	root.AddCommand(&cobra.Command{Use: "none", Short: "Nothing at all", Args: cobra.NoArgs, RunE: hook("none")})
	return root
}

func assistantTree() *cobra.Command {
	root := &cobra.Command{
		Use:               "veldra",
		Version:           "example.com/veldra-cli v1.2.0 abc 2024-01-01T00:00:00Z",
		SilenceUsage:      true,
		PersistentPreRunE: hook("setup"),
	}
	root.CompletionOptions.HiddenDefaultCmd = true
	root.PersistentFlags().BoolP("debug", "d", false, "Increase log verbosity to debug level")
	root.PersistentFlags().String("log-file", "", "Direct structured logging output to the given log file rather than stderr")
	root.AddCommand(&cobra.Command{Use: "install", Short: "Show the installation configuration for clients", SilenceErrors: true, RunE: hook("install")})
	root.AddCommand(&cobra.Command{Use: "mcp", Short: "Start the raw stdio mcp session normally used by LLM clients.", SilenceErrors: true, RunE: hook("mcp")})
	rpc := &cobra.Command{
		Use:           "rpc",
		Short:         "Send an individual RPC message and observe the results.",
		SilenceErrors: true,
		Args:          cobra.ExactArgs(1),
		RunE: func(cmd *cobra.Command, args []string) error {
			set, _ := cmd.Flags().GetStringToString("set")
			stdin, _ := cmd.Flags().GetBool("stdin")
			keys := make([]string, 0, len(set))
			for k := range set {
				keys = append(keys, k)
			}
			sort.Strings(keys)
			var pairs []string
			for _, k := range keys {
				pairs = append(pairs, k+"="+set[k])
			}
			fmt.Fprintf(cmd.OutOrStdout(), "rpc %q set=%q stdin=%t\n", args, pairs, stdin)
			return nil
		},
	}
	rpc.Flags().StringToStringP("set", "s", nil, "Set key-value params")
	rpc.Flags().Bool("stdin", false, "Read params from stdin")
	root.AddCommand(rpc)
	return root
}

func main() {
	app := [][]string{
		{}, {"--help"}, {"-h"}, {"help"}, {"help", "get"}, {"help", "nope"}, {"help", "create", "app"},
		{"get", "--help"}, {"g", "-h"}, {"fetch", "--help=true"}, {"create"}, {"create", "--help"},
		{"create", "app", "--help"}, {"create", "secret", "-h"}, {"create", "pin", "--help"}, {"topic"},
		{"create", "nope"}, {"version", "--help"}, {"none", "--help"},
		{"nope"}, {"gte"}, {"versoin"}, {"crete"}, {"G"}, {"--bogus", "get", "x"}, {"-o", "json", "nope"},
		{"get"}, {"get", "a", "b", "c"}, {"min", "x"}, {"none", "x", "y"}, {"create", "secret", "x"},
		{"create", "pin", "a", "b"}, {"create", "app"}, {"version", "any", "thing"}, {"secret-admin", "z"},
		{"get", "x", "--num", "7"}, {"get", "x", "--num=7"}, {"get", "-n", "7", "x"}, {"get", "-n7", "x"},
		{"get", "-n=7", "x"}, {"get", "-aq", "x"}, {"get", "-aqn", "9", "x"}, {"get", "-aqn9", "x"},
		{"get", "x", "--all=false"}, {"get", "x", "-a=false"}, {"get", "x", "--all", "false"},
		{"get", "--", "-x", "--num"}, {"get", "x", "--", "y"}, {"get", "x", "-", "--num", "3"},
		{"get", "x", "-f", "a,b", "-f", "c"}, {"get", "x", "-t", "a,b", "--tag", "c", "-t", "\"d,e\",f"},
		{"get", "x", "-t", ""}, {"get", "x", "-t", "a\"b"}, {"get", "x", "-t", "\"ab"}, {"get", "x", "-t", "\"a\"b"},
		{"get", "x", "-t", "a,\"b\nc\",d"}, {"get", "x", "-t", "\"a\nb"}, {"get", "x", "-t", "\n"},
		{"get", "x", "-s", "a=1,b=2", "-s", "c=3", "-s", "a=9"}, {"get", "x", "-s", "k="}, {"get", "x", "-s", "\"k=v\""},
		{"get", "x", "-s", "novalue"}, {"get", "x", "-s", "a=1,b"}, {"get", "x", "-s", "a=\"1,2\",b=3"},
		{"get", "x", "--bogus"}, {"get", "x", "-z"}, {"get", "x", "-az"}, {"get", "x", "--num"}, {"get", "x", "-n"},
		{"get", "x", "-an"}, {"get", "x", "--num", "abc"}, {"get", "x", "-n", "0x1F"}, {"get", "x", "-n", "0o17"},
		{"get", "x", "-n", "017"}, {"get", "x", "-n", "-0b101"}, {"get", "x", "-n", "1_000"}, {"get", "x", "-n", "1__0"},
		{"get", "x", "-n", "99999999999999999999"}, {"get", "x", "-n", "-9223372036854775808"},
		{"get", "x", "-n", ""}, {"get", "x", "-n", "+"}, {"get", "x", "--all=maybe"}, {"get", "x", "---all"},
		{"get", "x", "--=x"}, {"-v", "2147483648", "get", "x"}, {"get", "x", "-v", "-2147483648"},
		{"get", "x", "--verbose=%d"}, {"get", "x", "-o", "json", "--token", "t"}, {"--output", "json", "get", "x"},
		{"-o", "json", "get", "x"}, {"--token", "get", "get", "x"}, {"get", "x", "-o"}, {"get", "x", "--token"},
		{"--bogus"}, {"-vq", "get"},
		{"create", "app", "n", "--output", "json"}, {"create", "app", "n", "-o", "json"}, {"create", "app", "n"},
		{"create", "app", "--name", "x", "n", "--token", "t"}, {"get", "x"},
		{"create", "require"}, {"create", "require", "--a", "x"}, {"create", "require", "--a", "x", "--b="},
		{"create", "secret", "--file", "f", "--stdin"}, {"create", "secret", "--is-secret-ref"},
		{"create", "secret", "--is-secret-ref", "--secret-store", "s"}, {"create", "pin", "--pin", "--unpin"},
		{"create", "pin", "--pin"}, {"create", "pin", "--unpin", "--version", "v"}, {"create", "pin", "--pin", "--version", "v"},
		{"create", "pin", "--pin", "--unpin", "--version", "x"}, {"create", "pin", "a", "b", "--pin", "--unpin"},
		{"create", "pin", "--version", "v"}, {"create", "pin", "--bogus", "--pin"},
	}
	assistant := [][]string{
		{}, {"--help"}, {"--version"}, {"-v"}, {"help", "rpc"}, {"rpc", "--help"}, {"install", "--help"},
		{"rpc"}, {"rpc", "a", "b"}, {"nope"}, {"mpc"}, {"--bogus"}, {"rpc", "--bogus"}, {"-d", "--bogus"},
		{"rpc", "m", "-s", "a=1", "--set", "b=x", "--stdin"}, {"rpc", "m", "-s", "cursor="}, {"rpc", "m", "-s", "x"},
		{"install", "extra", "words"}, {"-d", "install"}, {"mcp", "--log-file", "f"}, {"--version", "install"},
	}
	var results []result
	run := func(tree string, make func() *cobra.Command, cases [][]string) {
		for _, args := range cases {
			root := make()
			var out, errOut bytes.Buffer
			root.SetOut(&out)
			root.SetErr(&errOut)
			root.SetArgs(args)
			err := root.Execute()
			r := result{Tree: tree, Args: args, Stdout: out.String(), Stderr: errOut.String()}
			if r.Args == nil {
				r.Args = []string{}
			}
			if err != nil {
				r.Error = err.Error()
			}
			results = append(results, r)
		}
	}
	run("app", appTree, app)
	run("assistant", assistantTree, assistant)
	enc := json.NewEncoder(os.Stdout)
	enc.SetEscapeHTML(false)
	enc.SetIndent("", "  ")
	if err := enc.Encode(results); err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
}
