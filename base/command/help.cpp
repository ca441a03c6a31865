/*
 * Builds the usage and help text of a command and writes it to the command's streams. UsageString
 * appends its sections in a fixed order and leaves out those with nothing to show; HelpString puts
 * the description in front of that text. Column widths are measured over the parent's children, so
 * the entries of one listing line up. Help goes to the output stream, Usage to the error stream.
 */
#include <algorithm>
#include <ostream>

#include "base/command/command.hpp"

namespace base::command {
namespace {

constexpr size_t kMinPadding = 11;

std::string TrimRight(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

std::string Pad(const std::string& s, size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

}  // namespace

// Called on the entry being listed, not on the command that prints the list. Hidden siblings count
// too: a hidden "secret-admin" (12 characters) widens the column from 11 to 12.
size_t Command::NamePadding() const {
  size_t width = kMinPadding;
  if (!parent_) return width;
  for (const auto& c : parent_->commands_) width = std::max(width, c->Name().size());
  return width;
}

size_t Command::CommandPathPadding() const {
  size_t width = kMinPadding;
  if (!parent_) return width;
  for (const auto& c : parent_->commands_) width = std::max(width, c->CommandPath().size());
  return width;
}

std::string Command::UsageString() {
  MergePersistentFlags();
  std::string out = "Usage:";
  if (Runnable()) out += "\n  " + UseLine();
  bool subcommands = HasAvailableSubCommands();
  if (subcommands) out += "\n  " + CommandPath() + " [command]";
  if (!spec_.aliases.empty()) out += "\n\nAliases:\n  " + NameAndAliases();
  if (!spec_.example.empty()) out += "\n\nExamples:\n" + spec_.example;
  if (subcommands) {
    out += "\n\nAvailable Commands:";
    for (Command* c : Commands()) {
      // A command named "help" is listed even when it does not count as available.
      if (c->IsAvailableCommand() || c->Name() == "help") {
        out += "\n  " + Pad(c->Name(), c->NamePadding()) + " " + c->spec_.short_help;
      }
    }
  }
  if (FlagSet local = LocalFlags(); local.HasFlags()) {
    // The flag text ends in a newline. Trimming it leaves exactly one blank line before the next
    // section, which brings its own "\n\n".
    out += "\n\nFlags:\n" + TrimRight(local.FlagUsages());
  }
  if (FlagSet inherited = InheritedFlags(); inherited.HasFlags()) {
    out += "\n\nGlobal Flags:\n" + TrimRight(inherited.FlagUsages());
  }
  const auto& children = Children();
  bool topics = std::any_of(children.begin(), children.end(),
                            [](const auto& c) { return c->IsAdditionalHelpTopicCommand(); });
  if (topics) {
    out += "\n\nAdditional help topics:";
    for (Command* c : Commands()) {
      if (c->IsAdditionalHelpTopicCommand()) {
        out += "\n  " + Pad(c->CommandPath(), c->CommandPathPadding()) + " " + c->spec_.short_help;
      }
    }
  }
  if (subcommands) {
    out += "\n\nUse \"" + CommandPath() + " [command] --help\" for more information about a command.";
  }
  return out + "\n";
}

std::string Command::HelpString() {
  MergePersistentFlags();
  std::string out;
  const std::string& text = spec_.long_help.empty() ? spec_.short_help : spec_.long_help;
  if (!text.empty()) out += TrimRight(text) + "\n\n";
  // A command that neither runs nor has subcommands gets its description alone, or an empty string
  // if it has none.
  if (Runnable() || HasSubCommands()) out += UsageString();
  return out;
}

void Command::Help() { OutOrStdout() << HelpString(); }

void Command::Usage() { OutOrStderr() << UsageString(); }

}  // namespace base::command
