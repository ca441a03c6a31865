// Flags and flag sets: definition, parsing of the command-line syntax, the
// "was it given" state and the aligned usage lines of the help text.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/command/value.hpp"
#include "base/errors/errors.hpp"

namespace base::command {

struct Flag {
  std::string name;
  std::string shorthand;  // one character, or empty
  std::string usage;
  std::unique_ptr<Value> value;
  std::string def_value;       // the value's text when it was defined
  std::string no_opt_def_val;  // the value taken when the flag is given bare ("true" for booleans)
  bool changed = false;        // given on the command line
  bool required = false;
  std::shared_ptr<void> storage;  // owns the target when the set allocated it
};

// A set of flags. Flags are shared between the sets of a command tree, so a
// persistent flag given to a sub-command reads as given on its parent too.
class FlagSet {
 public:
  FlagSet() = default;
  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;
  FlagSet(FlagSet&&) = default;
  FlagSet& operator=(FlagSet&&) = default;

  // Definitions. `shorthand` is one character or empty. The *Var forms write
  // into the caller's variable; the others allocate it and return the flag,
  // whose value the getters below read.
  Flag& StringVar(std::string* target, std::string name, std::string shorthand, std::string def,
                  std::string usage);
  Flag& String(std::string name, std::string shorthand, std::string def, std::string usage);
  Flag& BoolVar(bool* target, std::string name, std::string shorthand, bool def, std::string usage);
  Flag& Bool(std::string name, std::string shorthand, bool def, std::string usage);
  Flag& IntVar(int64_t* target, std::string name, std::string shorthand, int64_t def, std::string usage);
  Flag& Int(std::string name, std::string shorthand, int64_t def, std::string usage);
  Flag& Int32Var(int32_t* target, std::string name, std::string shorthand, int32_t def, std::string usage);
  Flag& Int32(std::string name, std::string shorthand, int32_t def, std::string usage);
  Flag& StringSliceVar(std::vector<std::string>* target, std::string name, std::string shorthand,
                       std::vector<std::string> def, std::string usage);
  Flag& StringSlice(std::string name, std::string shorthand, std::vector<std::string> def, std::string usage);
  Flag& StringArrayVar(std::vector<std::string>* target, std::string name, std::string shorthand,
                       std::vector<std::string> def, std::string usage);
  Flag& StringArray(std::string name, std::string shorthand, std::vector<std::string> def, std::string usage);
  Flag& StringToStringVar(std::map<std::string, std::string>* target, std::string name, std::string shorthand,
                          std::map<std::string, std::string> def, std::string usage);
  Flag& StringToString(std::string name, std::string shorthand, std::map<std::string, std::string> def,
                       std::string usage);
  // A flag over any value; `value` must already hold the default.
  Flag& Var(std::unique_ptr<Value> value, std::string name, std::string shorthand, std::string usage);

  // Adds a flag shared with another set. A flag whose name is already here is
  // skipped: that is how a local flag shadows an inherited one.
  void AddFlag(std::shared_ptr<Flag> flag);
  void AddFlagSet(const FlagSet& other);

  Flag* Lookup(std::string_view name) const;
  Flag* ShorthandLookup(char c) const;
  bool Changed(std::string_view name) const;
  bool HasFlags() const { return !flags_.empty(); }
  // The flags in name order.
  std::vector<std::shared_ptr<Flag>> Sorted() const;
  // The flags in definition order.
  const std::vector<std::shared_ptr<Flag>>& InOrder() const { return flags_; }

  // Typed reads; fail for a flag that is not defined or of another type.
  Result<std::string> GetString(std::string_view name) const;
  Result<bool> GetBool(std::string_view name) const;
  Result<int64_t> GetInt(std::string_view name) const;
  Result<int32_t> GetInt32(std::string_view name) const;
  Result<std::vector<std::string>> GetStringSlice(std::string_view name) const;
  Result<std::vector<std::string>> GetStringArray(std::string_view name) const;
  Result<std::map<std::string, std::string>> GetStringToString(std::string_view name) const;

  // Sets a flag as if it were given on the command line.
  Status Set(std::string_view name, std::string_view value);
  Status MarkRequired(std::string_view name);

  // Parses `args`: flags anywhere among the positional arguments, `--` ends
  // the flags. Errors are of kind Failure::kFlag.
  Status Parse(const std::vector<std::string>& args);
  // The positional arguments left by Parse.
  const std::vector<std::string>& Args() const { return args_; }
  // How many positional arguments came before `--`, or -1.
  int ArgsLenAtDash() const { return args_len_at_dash_; }

  // One aligned line per flag, in name order.
  std::string FlagUsages() const;

 private:
  Flag& Define(std::unique_ptr<Value> value, std::shared_ptr<void> storage, std::string name,
               std::string shorthand, std::string usage);
  template <class V, class T>
  Flag& DefineVar(T* target, T def, std::string name, std::string shorthand, std::string usage);
  template <class V, class T>
  Flag& DefineOwned(T def, std::string name, std::string shorthand, std::string usage);
  Status SetFlag(Flag& flag, std::string_view value);
  Status ParseLong(const std::string& arg, std::vector<std::string>::const_iterator& next,
                   std::vector<std::string>::const_iterator end);
  Status ParseShort(const std::string& arg, std::vector<std::string>::const_iterator& next,
                    std::vector<std::string>::const_iterator end);
  template <class V>
  Result<const V*> Typed(std::string_view name, std::string_view type) const;

  std::vector<std::shared_ptr<Flag>> flags_;
  std::map<std::string, std::shared_ptr<Flag>, std::less<>> by_name_;
  std::map<char, std::shared_ptr<Flag>> by_shorthand_;
  std::vector<std::string> args_;
  int args_len_at_dash_ = -1;
};

}  // namespace base::command
