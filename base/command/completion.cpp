/*
 * Writes shell completion scripts for a program and answers the requests those scripts send back
 * to it. A script template is filled with the program's name and printed; once loaded, it runs the
 * program with the hidden request command and the words typed so far, the one under the cursor
 * last. The handler finds the command those words lead to and prints one candidate per line, then
 * ":" and 4 if it printed a candidate, else 0. That last line is the contract between the two
 * halves: with no candidates and a number other than 4, the scripts offer file names.
 */
#include "base/command/completion.hpp"

#include <ostream>

#include "base/command/errors.hpp"

namespace base::command {
namespace {

// A shell identifier made from the program's name.
std::string Ident(std::string_view program) {
  std::string out;
  // "my-tool" becomes "my_tool". The cast is needed because isalnum is undefined for negative
  // values, which a plain char outside ASCII may have.
  for (char c : program) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out;
}

std::string Fill(std::string_view text, std::string_view program) {
  std::string out;
  std::string ident = Ident(program);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i).starts_with("@PROG@")) {
      out += program;
      // "@PROG@" has six characters, and the loop's own ++i skips the sixth. The inserted name is
      // not scanned again.
      i += 5;
    } else if (text.substr(i).starts_with("@IDENT@")) {
      out += ident;
      i += 6;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The words before the cursor and the current one are passed apart, so an empty current word still
// arrives as the last argument. For the output "env\n:4" the directive is "4", and what stands
// before the last colon is read as candidates, each cut at its tab.
constexpr std::string_view kBash = R"(# bash completion for @PROG@
# Load it with: source <(@PROG@ completion bash)
__@IDENT@_complete() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local out
    out=$("${COMP_WORDS[0]}" __complete "${COMP_WORDS[@]:1:COMP_CWORD-1}" "$cur" 2>/dev/null) || return
    local directive=${out##*:}
    out=${out%:*}
    COMPREPLY=()
    local line
    while IFS= read -r line; do
        [[ -n $line ]] && COMPREPLY+=("${line%%$'\t'*}")
    done <<< "$out"
    if [[ ${#COMPREPLY[@]} -eq 0 && $directive != 4 ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}
complete -F __@IDENT@_complete @PROG@
)";

// _describe splits name from description at a colon, so colons inside a candidate are escaped. The
// closing test tells a run as the autoloaded _@PROG@ function, which completes at once, from
// sourcing, which registers the function.
constexpr std::string_view kZsh = R"(#compdef @PROG@
# zsh completion for @PROG@
# Load it with: source <(@PROG@ completion zsh), or save it as _@PROG@ in a folder of $fpath.
__@IDENT@_complete() {
  local -a lines candidates
  local out directive line
  out=$("${words[1]}" __complete "${(@)words[2,CURRENT-1]}" "${words[CURRENT]}" 2>/dev/null) || return 1
  lines=("${(@f)out}")
  directive=${lines[-1]#:}
  for line in "${(@)lines[1,-2]}"; do
    [[ -z $line ]] && continue
    if [[ $line == *$'\t'* ]]; then
      candidates+=("${${line%%$'\t'*}//:/\\:}:${line#*$'\t'}")
    else
      candidates+=("${line//:/\\:}")
    fi
  done
  if (( ${#candidates} )); then
    _describe -t candidates 'completions' candidates
  elif [[ $directive != 4 ]]; then
    _files
  fi
}
if [[ $funcstack[1] == _@PROG@ ]]; then
  __@IDENT@_complete "$@"
else
  compdef __@IDENT@_complete @PROG@
fi
)";

// Lines are printed with their tabs, since fish reads a description after the tab. -f turns off
// fish's own file names, so the function asks for them itself.
constexpr std::string_view kFish = R"(# fish completion for @PROG@
# Load it with: @PROG@ completion fish | source
function __@IDENT@_complete
    set -l tokens (commandline -opc)
    set -l current (commandline -ct)
    set -l prog $tokens[1]
    set -e tokens[1]
    set -l out ($prog __complete $tokens $current 2>/dev/null)
    or return
    test (count $out) -gt 0; or return
    set -l directive (string replace -- ':' '' $out[-1])
    set -e out[-1]
    if test (count $out) -eq 0; and test "$directive" != 4
        __fish_complete_path $current
        return
    end
    printf '%s\n' $out
end
complete -c @PROG@ -f -a '(__@IDENT@_complete)'
)";

// True when `word` is a flag of `cmd` that takes the next word as its value.
bool TakesValue(Command& cmd, const std::string& word) {
  // "--output=json" carries its value already, and a lone "-" is not a flag.
  if (word.size() < 2 || word[0] != '-' || word.find('=') != std::string::npos) return false;
  const Flag* f = word[1] == '-' ? cmd.Flags().Lookup(word.substr(2))
                                 : (word.size() == 2 ? cmd.Flags().ShorthandLookup(word[1]) : nullptr);
  // A flag with a no_opt_def_val may stand alone and so does not take the next word.
  return f && f->no_opt_def_val.empty();
}

// How many of `words` are positional arguments: flags and their values aside.
size_t PositionalCount(Command& cmd, const std::vector<std::string>& words) {
  size_t count = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    // For "a -- b -c" the count is 1 when "--" is met at index 1, giving 1 + 4 - 1 - 1 = 3.
    if (words[i] == "--") return count + words.size() - i - 1;
    if (words[i].size() > 1 && words[i][0] == '-') {
      if (TakesValue(cmd, words[i])) ++i;
      continue;
    }
    ++count;
  }
  return count;
}

Command& ScriptCommand(Command& parent, const std::string& program, std::string shell,
                       std::string (*script)(std::string_view program), std::string how_to_load) {
  return parent.AddCommand(CommandSpec{
      .use = shell,
      .short_help = "Generate the autocompletion script for " + shell,
      .long_help = "Generate the autocompletion script for the " + shell +
                   " shell.\n\nTo load completions in " + "your current shell session:\n\n\t" +
                   Fill(how_to_load, program) + "\n",
      .args = NoArgs(),
      .run = [script](Command& cmd, const std::vector<std::string>&) -> Status {
        cmd.OutOrStdout() << script(cmd.Root().Name());
        return Ok();
      },
      .silence_errors = false,
      .silence_usage = false,
  });
}

}  // namespace

std::string BashCompletionScript(std::string_view program) { return Fill(kBash, program); }
std::string ZshCompletionScript(std::string_view program) { return Fill(kZsh, program); }
std::string FishCompletionScript(std::string_view program) { return Fill(kFish, program); }

void AddCompletionCommands(Command& root) {
  // The program's own commands must be added before this call. A "completion" that exists already
  // is left alone.
  if (!root.HasSubCommands()) return;
  if (root.FindNext("completion")) return;
  // Built only when named or listed: most runs never need it.
  root.AddLazyCommand("completion", {}, [program = root.Name(), hidden = root.completion_hidden_] {
    // program and hidden are copies taken at registration; this body runs later, if at all.
    auto completion = std::make_unique<Command>(CommandSpec{
        .use = "completion",
        .short_help = "Generate the autocompletion script for the specified shell",
        .long_help = "Generate the autocompletion script for " + program +
                     " for the specified shell.\nSee each sub-command's help for details on how to use the "
                     "generated script.\n",
        .hidden = hidden,
        // A word that names no shell fails: its output would otherwise be help
        // text where the user expects a script (say, appended to a profile).
        .args = [](const Command&, const std::vector<std::string>& args) -> Status {
          // Shell names are matched as sub-commands before this rule, so a word that gets here is
          // something else.
          if (args.empty()) return Ok();
          return Fail(NewCommandError(
              Failure::kArgs, Sprintf("unknown shell %q, expected one of: bash, zsh, fish", args[0])));
        },
        .run = [](Command& cmd, const std::vector<std::string>&) -> Status {
          cmd.Help();
          return Ok();
        },
        .silence_errors = false,
        .silence_usage = false,
    });
    ScriptCommand(*completion, program, "bash", BashCompletionScript, "source <(@PROG@ completion bash)");
    ScriptCommand(*completion, program, "zsh", ZshCompletionScript, "source <(@PROG@ completion zsh)");
    ScriptCommand(*completion, program, "fish", FishCompletionScript, "@PROG@ completion fish | source");
    return completion;
  });
}

void AddCompleteRequestCommand(Command& root) {
  if (root.FindNext(kCompleteRequestCommand)) return;
  Command& request = root.AddCommand(CommandSpec{
      .use = std::string(kCompleteRequestCommand) + " [command-line]",
      .short_help = "Request shell completion choices for the specified command-line",
      .hidden = true,
      .args = MinimumNArgs(1),
      .run = RunCompletion,
      .silence_errors = false,
      .silence_usage = false,
  });
  // The words to complete are passed on as they are, flags included.
  request.disable_flag_parsing_ = true;
}

Status RunCompletion(Command& cmd, const std::vector<std::string>& args) {
  // The request command's MinimumNArgs(1) keeps args from being empty, which back() relies on. The
  // last word may be "", as when the cursor follows a space.
  std::vector<std::string> words(args.begin(), args.end() - 1);
  const std::string& partial = args.back();
  Command& target = *cmd.Root().Find(words).command;
  // The target itself is not executed, so its help flag must be added here to be listed.
  target.InitDefaultHelpFlag();
  std::ostream& out = cmd.OutOrStdout();
  if (!words.empty() && TakesValue(target, words.back())) {
    // The value of a flag: anything goes, file names included.
    out << ":0\n";
    return Ok();
  }
  int printed = 0;
  if (partial.starts_with("-")) {
    for (const auto& f : target.Flags().Sorted()) {
      std::string long_form = "--" + f->name;
      if (long_form.starts_with(partial)) {
        out << long_form << "\t" << f->usage << "\n";
        ++printed;
      }
      // "-" lists both forms, "-o" just the shorthand, since "--output" does not start with it.
      if (!f->shorthand.empty() && partial.size() <= 2 && ("-" + f->shorthand).starts_with(partial)) {
        out << "-" << f->shorthand << "\t" << f->usage << "\n";
        ++printed;
      }
    }
  } else if (!target.spec().valid_args.empty() && PositionalCount(target, cmd.Root().Find(words).args) == 0) {
    // Reached when no positional word comes before: valid_args describes the first argument alone.
    for (const std::string& arg : target.spec().valid_args) {
      if (!arg.starts_with(partial)) continue;
      out << arg << "\n";
      ++printed;
    }
  } else {
    for (Command* sub : target.Commands()) {
      // The help command is let through even when it does not count as available.
      if (!sub->IsAvailableCommand() && sub != target.help_command_) continue;
      if (!sub->Name().starts_with(partial)) continue;
      out << sub->Name() << "\t" << sub->spec().short_help << "\n";
      ++printed;
    }
  }
  out << ":" << (printed ? 4 : 0) << "\n";
  return Ok();
}

}  // namespace base::command
