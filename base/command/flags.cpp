/*
 * Defines flags, parses command lines into them and prints their usage lines. The definition
 * methods end in Define, which builds a shared Flag and has AddFlag index it by order, name and
 * shorthand. Parse sends each dashed argument to ParseLong or ParseShort, which look the flag up,
 * choose its text and hand that to SetFlag for conversion. Parsing stops at the first error, and
 * flags set before it keep their new values. A redefined name or a clashing shorthand aborts the
 * process, while bad input comes back as an error of kind kFlag.
 */
#include "base/command/flags.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/command/errors.hpp"

namespace base::command {
namespace {

[[noreturn]] void Misuse(const std::string& message) {
  // Defining flags wrongly is a mistake in the program, not in its input.
  std::fprintf(stderr, "command: %s\n", message.c_str());
  std::abort();
}

Error FlagError(std::string message, std::vector<Error> causes = {}) {
  return NewCommandError(Failure::kFlag, std::move(message), std::move(causes));
}

// A byte quoted the way a one-character literal is: 'x', '\n', '\x01'. Bytes
// above 0x7F read as the Latin-1 character of that number.
std::string QuoteByte(char byte) {
  // Where char is signed, bytes above 0x7F would be negative and fall into the wrong range below.
  unsigned char c = static_cast<unsigned char>(byte);
  switch (c) {
    case '\a':
      return "'\\a'";
    case '\b':
      return "'\\b'";
    case '\f':
      return "'\\f'";
    case '\n':
      return "'\\n'";
    case '\r':
      return "'\\r'";
    case '\t':
      return "'\\t'";
    case '\v':
      return "'\\v'";
    case '\'':
      return "'\\''";
    case '\\':
      return "'\\\\'";
    default:
      break;
  }
  char buf[16];
  if (c < 0x20 || c == 0x7F) {
    std::snprintf(buf, sizeof buf, "'\\x%02x'", c);
  } else if (c < 0x80) {
    std::snprintf(buf, sizeof buf, "'%c'", c);
  } else if (c < 0xA0 || c == 0xAD) {
    std::snprintf(buf, sizeof buf, "'\\u%04x'", c);
  } else {
    // Encodes the character as two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9,
    // which is é.
    std::snprintf(buf, sizeof buf, "'%c%c'", 0xC0 | (c >> 6), 0x80 | (c & 0x3F));
  }
  return buf;
}

// The placeholder shown after the flag's name: a `quoted` word of the usage
// text, or a name for the value's type. The usage comes back unquoted.
std::pair<std::string, std::string> UnquoteUsage(const Flag& flag) {
  const std::string& usage = flag.usage;
  // Just the first pair of backquotes counts: "write to `file` now" gives the name "file" and the
  // usage "write to file now". A lone backquote stays in the text, and the name then comes from
  // the type.
  size_t open = usage.find('`');
  if (open != std::string::npos) {
    size_t close = usage.find('`', open + 1);
    if (close != std::string::npos) {
      std::string name = usage.substr(open + 1, close - open - 1);
      return {name, usage.substr(0, open) + name + usage.substr(close + 1)};
    }
  }
  std::string name(flag.value->Type());
  if (name == "bool") {
    // An empty name makes FlagUsages leave the placeholder out, as a boolean can be given bare.
    name.clear();
  } else if (name == "stringSlice") {
    name = "strings";
  }
  return {name, usage};
}

bool DefaultIsZero(const Flag& flag) {
  // Decides whether the usage line leaves out its "(default ...)" part. Defaults are kept as text,
  // so the types named here are compared with the text of their zero value.
  std::string_view type = flag.value->Type();
  if (type == "bool") return flag.def_value == "false";
  if (type == "int" || type == "int32") return flag.def_value == "0";
  if (type == "string") return flag.def_value.empty();
  if (type == "stringSlice" || type == "stringArray") return flag.def_value == "[]";
  std::string now = flag.value->String();
  return now == "false" || now == "<nil>" || now.empty() || now == "0";
}

std::string ReplaceNewlines(const std::string& s, size_t indent) {
  std::string out;
  for (char c : s) {
    out += c;
    if (c == '\n') out.append(indent, ' ');
  }
  return out;
}

}  // namespace

Flag& FlagSet::Define(std::unique_ptr<Value> value, std::shared_ptr<void> storage, std::string name,
                      std::string shorthand, std::string usage) {
  // The size is in bytes, so a single non-ASCII character in UTF-8 is refused too; the shorthand
  // index is keyed by one char.
  if (shorthand.size() > 1) Misuse("shorthand of flag \"" + name + "\" is more than one character");
  auto flag = std::make_shared<Flag>();
  flag->name = std::move(name);
  flag->shorthand = std::move(shorthand);
  flag->usage = std::move(usage);
  // The value's text and type must be read before it is moved into the flag. The text is the
  // default because the value already holds it at this point.
  flag->def_value = value->String();
  if (value->Type() == "bool") flag->no_opt_def_val = "true";
  flag->value = std::move(value);
  flag->storage = std::move(storage);
  // AddFlag silently skips a known name, so without this test the caller would get a reference to
  // a flag that no set holds and that is destroyed on return.
  if (by_name_.contains(flag->name)) Misuse("flag redefined: " + flag->name);
  AddFlag(flag);
  // The reference outlives the local pointer because the set's containers share ownership, and it
  // does not move when they grow.
  return *flag;
}

void FlagSet::AddFlag(std::shared_ptr<Flag> flag) {
  // Tested before the shorthand, so that a local flag may shadow an inherited one that has the
  // same name and letter. Two different names with one letter still abort.
  if (by_name_.contains(flag->name)) return;
  if (!flag->shorthand.empty()) {
    char c = flag->shorthand[0];
    if (auto it = by_shorthand_.find(c); it != by_shorthand_.end()) {
      Misuse("unable to redefine shorthand \"" + flag->shorthand + "\" of flag \"" + flag->name +
             "\": it is already used for flag \"" + it->second->name + "\"");
    }
    by_shorthand_[c] = flag;
  }
  by_name_[flag->name] = flag;
  flags_.push_back(std::move(flag));
}

void FlagSet::AddFlagSet(const FlagSet& other) {
  for (const auto& f : other.flags_) AddFlag(f);
}

// The default goes into the target first, since Define records the value's text. No storage is
// passed, so the caller's variable must outlive the flag.
template <class V, class T>
Flag& FlagSet::DefineVar(T* target, T def, std::string name, std::string shorthand, std::string usage) {
  *target = std::move(def);
  return Define(std::make_unique<V>(target), nullptr, std::move(name), std::move(shorthand),
                std::move(usage));
}

// The value writes through a raw pointer, and the flag's storage keeps the target alive.
// Converting to shared_ptr<void> keeps the deleter of T, so the right destructor runs.
template <class V, class T>
Flag& FlagSet::DefineOwned(T def, std::string name, std::string shorthand, std::string usage) {
  auto storage = std::make_shared<T>(std::move(def));
  return Define(std::make_unique<V>(storage.get()), storage, std::move(name), std::move(shorthand),
                std::move(usage));
}

Flag& FlagSet::StringVar(std::string* target, std::string name, std::string shorthand, std::string def,
                         std::string usage) {
  return DefineVar<StringValue>(target, std::move(def), std::move(name), std::move(shorthand),
                                std::move(usage));
}

Flag& FlagSet::String(std::string name, std::string shorthand, std::string def, std::string usage) {
  return DefineOwned<StringValue>(std::move(def), std::move(name), std::move(shorthand), std::move(usage));
}

Flag& FlagSet::BoolVar(bool* target, std::string name, std::string shorthand, bool def, std::string usage) {
  return DefineVar<BoolValue>(target, def, std::move(name), std::move(shorthand), std::move(usage));
}

Flag& FlagSet::Bool(std::string name, std::string shorthand, bool def, std::string usage) {
  return DefineOwned<BoolValue>(def, std::move(name), std::move(shorthand), std::move(usage));
}

Flag& FlagSet::IntVar(int64_t* target, std::string name, std::string shorthand, int64_t def,
                      std::string usage) {
  return DefineVar<IntValue<int64_t>>(target, def, std::move(name), std::move(shorthand), std::move(usage));
}

Flag& FlagSet::Int(std::string name, std::string shorthand, int64_t def, std::string usage) {
  return DefineOwned<IntValue<int64_t>>(def, std::move(name), std::move(shorthand), std::move(usage));
}

Flag& FlagSet::Int32Var(int32_t* target, std::string name, std::string shorthand, int32_t def,
                        std::string usage) {
  return DefineVar<IntValue<int32_t>>(target, def, std::move(name), std::move(shorthand), std::move(usage));
}

Flag& FlagSet::Int32(std::string name, std::string shorthand, int32_t def, std::string usage) {
  return DefineOwned<IntValue<int32_t>>(def, std::move(name), std::move(shorthand), std::move(usage));
}

Flag& FlagSet::StringSliceVar(std::vector<std::string>* target, std::string name, std::string shorthand,
                              std::vector<std::string> def, std::string usage) {
  return DefineVar<StringSliceValue>(target, std::move(def), std::move(name), std::move(shorthand),
                                     std::move(usage));
}

Flag& FlagSet::StringSlice(std::string name, std::string shorthand, std::vector<std::string> def,
                           std::string usage) {
  return DefineOwned<StringSliceValue>(std::move(def), std::move(name), std::move(shorthand),
                                       std::move(usage));
}

Flag& FlagSet::StringArrayVar(std::vector<std::string>* target, std::string name, std::string shorthand,
                              std::vector<std::string> def, std::string usage) {
  return DefineVar<StringArrayValue>(target, std::move(def), std::move(name), std::move(shorthand),
                                     std::move(usage));
}

Flag& FlagSet::StringArray(std::string name, std::string shorthand, std::vector<std::string> def,
                           std::string usage) {
  return DefineOwned<StringArrayValue>(std::move(def), std::move(name), std::move(shorthand),
                                       std::move(usage));
}

Flag& FlagSet::StringToStringVar(std::map<std::string, std::string>* target, std::string name,
                                 std::string shorthand, std::map<std::string, std::string> def,
                                 std::string usage) {
  return DefineVar<StringToStringValue>(target, std::move(def), std::move(name), std::move(shorthand),
                                        std::move(usage));
}

Flag& FlagSet::StringToString(std::string name, std::string shorthand, std::map<std::string, std::string> def,
                              std::string usage) {
  return DefineOwned<StringToStringValue>(std::move(def), std::move(name), std::move(shorthand),
                                          std::move(usage));
}

// The null storage means that the flag does not keep alive anything the value points to. A value
// whose type is "bool" may be given bare here as well.
Flag& FlagSet::Var(std::unique_ptr<Value> value, std::string name, std::string shorthand, std::string usage) {
  return Define(std::move(value), nullptr, std::move(name), std::move(shorthand), std::move(usage));
}

Flag* FlagSet::Lookup(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second.get();
}

Flag* FlagSet::ShorthandLookup(char c) const {
  auto it = by_shorthand_.find(c);
  return it == by_shorthand_.end() ? nullptr : it->second.get();
}

bool FlagSet::Changed(std::string_view name) const {
  const Flag* f = Lookup(name);
  // An undefined name reads the same as a flag that was not given.
  return f && f->changed;
}

std::vector<std::shared_ptr<Flag>> FlagSet::Sorted() const {
  std::vector<std::shared_ptr<Flag>> out;
  // The map is ordered by name, so no sort is needed; the order is by byte, with "Z" before "a".
  for (const auto& [name, flag] : by_name_) out.push_back(flag);
  return out;
}

// The static_cast has no check of its own and relies on the type name. V must be the class that
// reports `type`, and a value passed to Var may report a built-in type name only if it is of the
// matching class.
template <class V>
Result<const V*> FlagSet::Typed(std::string_view name, std::string_view type) const {
  const Flag* f = Lookup(name);
  if (!f) return Fail(Errorf("flag accessed but not defined: %s", name));
  if (f->value->Type() != type) {
    return Fail(Errorf("trying to get %s value of flag of type %s", type, f->value->Type()));
  }
  return static_cast<const V*>(f->value.get());
}

// The typed getters return the default when the flag was not given, since the value holds it from
// its definition on. Changed tells the two cases apart.
Result<std::string> FlagSet::GetString(std::string_view name) const {
  ASSIGN_OR_RETURN(const StringValue* v, Typed<StringValue>(name, "string"));
  return v->Get();
}

Result<bool> FlagSet::GetBool(std::string_view name) const {
  ASSIGN_OR_RETURN(const BoolValue* v, Typed<BoolValue>(name, "bool"));
  return v->Get();
}

Result<int64_t> FlagSet::GetInt(std::string_view name) const {
  ASSIGN_OR_RETURN(const IntValue<int64_t>* v, Typed<IntValue<int64_t>>(name, "int"));
  return v->Get();
}

Result<int32_t> FlagSet::GetInt32(std::string_view name) const {
  ASSIGN_OR_RETURN(const IntValue<int32_t>* v, Typed<IntValue<int32_t>>(name, "int32"));
  return v->Get();
}

Result<std::vector<std::string>> FlagSet::GetStringSlice(std::string_view name) const {
  ASSIGN_OR_RETURN(const StringSliceValue* v, Typed<StringSliceValue>(name, "stringSlice"));
  return v->Get();
}

Result<std::vector<std::string>> FlagSet::GetStringArray(std::string_view name) const {
  ASSIGN_OR_RETURN(const StringArrayValue* v, Typed<StringArrayValue>(name, "stringArray"));
  return v->Get();
}

Result<std::map<std::string, std::string>> FlagSet::GetStringToString(std::string_view name) const {
  ASSIGN_OR_RETURN(const StringToStringValue* v, Typed<StringToStringValue>(name, "stringToString"));
  return v->Get();
}

Status FlagSet::SetFlag(Flag& flag, std::string_view value) {
  Status st = flag.value->Set(value);
  if (!st) {
    std::string shown = flag.shorthand.empty() ? "--" + flag.name : "-" + flag.shorthand + ", --" + flag.name;
    return Fail(
        FlagError(Sprintf("invalid argument %q for %q flag: %v", value, shown, st.error()), {st.error()}));
  }
  // Reached only after a successful conversion, so a rejected value does not mark the flag as
  // given.
  flag.changed = true;
  return Ok();
}

Status FlagSet::Set(std::string_view name, std::string_view value) {
  Flag* f = Lookup(name);
  // This error carries no Failure, so FailureOf finds none in it, unlike the kFlag error for a
  // value that does not convert.
  if (!f) return Fail(Errorf("no such flag -%v", name));
  return SetFlag(*f, value);
}

Status FlagSet::MarkRequired(std::string_view name) {
  Flag* f = Lookup(name);
  if (!f) return Fail(Errorf("no such flag -%v", name));
  // Parse does not look at this mark and succeeds even when a required flag is absent.
  f->required = true;
  return Ok();
}

Status FlagSet::ParseLong(const std::string& arg, std::vector<std::string>::const_iterator& next,
                          std::vector<std::string>::const_iterator end) {
  std::string_view name = std::string_view(arg).substr(2);
  // Refuses "---x" and "--=x". A bare "--" does not get here, because Parse handles it.
  if (name.empty() || name[0] == '-' || name[0] == '=') {
    return Fail(FlagError(Sprintf("bad flag syntax: %s", arg)));
  }
  size_t eq = name.find('=');
  Flag* flag = Lookup(name.substr(0, eq));
  if (!flag) return Fail(FlagError(Sprintf("unknown flag: --%s", name.substr(0, eq))));
  std::string value;
  if (eq != std::string_view::npos) {
    // Splits at the first '=', so "--out=a=b" sets out to "a=b", and "--out=" gives an empty value
    // without touching the next argument.
    value = name.substr(eq + 1);
  } else if (!flag->no_opt_def_val.empty()) {
    // A flag with a bare value does not take the next argument: in "--verbose false" the word
    // "false" stays positional, and "--verbose=false" is needed to turn it off.
    value = flag->no_opt_def_val;
  } else if (next != end) {
    // The next argument is taken whatever it looks like, so "--out --force" stores "--force".
    // Advancing `next` moves the loop in Parse past it.
    value = *next++;
  } else {
    return Fail(FlagError(Sprintf("flag needs an argument: %s", arg)));
  }
  return SetFlag(*flag, value);
}

Status FlagSet::ParseShort(const std::string& arg, std::vector<std::string>::const_iterator& next,
                           std::vector<std::string>::const_iterator end) {
  // Several shorthands may share one dash ("-vvf x"); the first that takes a
  // value ends the group with the rest of it or with the next argument.
  std::string_view shorthands = std::string_view(arg).substr(1);
  while (!shorthands.empty()) {
    char c = shorthands[0];
    Flag* flag = ShorthandLookup(c);
    if (!flag) {
      return Fail(FlagError(Sprintf("unknown shorthand flag: %s in -%s", QuoteByte(c), shorthands)));
    }
    std::string value;
    // "-n=5" gives "5". "-n=" is too short for this branch, so for a flag that needs a value the
    // "=" itself becomes the value further down.
    if (shorthands.size() > 2 && shorthands[1] == '=') {
      value = shorthands.substr(2);
      shorthands = {};
    } else if (!flag->no_opt_def_val.empty()) {
      value = flag->no_opt_def_val;
      // Drops just this letter and goes on: with a boolean v, "-vn5" sets v to "true", then n to
      // "5".
      shorthands.remove_prefix(1);
    } else if (shorthands.size() > 1) {
      value = shorthands.substr(1);
      shorthands = {};
    } else if (next != end) {
      value = *next++;
      shorthands = {};
    } else {
      return Fail(FlagError(Sprintf("flag needs an argument: %s in -%s", QuoteByte(c), shorthands)));
    }
    TRY(SetFlag(*flag, value));
  }
  return Ok();
}

Status FlagSet::Parse(const std::vector<std::string>& args) {
  // Resets the positional results only; values and changed marks from an earlier Parse remain.
  args_.clear();
  args_len_at_dash_ = -1;
  auto it = args.begin();
  while (it != args.end()) {
    const std::string& s = *it++;
    // An empty argument and a lone "-" are positional. A negative number such as "-5" is not: it
    // is read as a shorthand unless it follows "--" or is taken as a flag's value.
    if (s.size() < 2 || s[0] != '-') {
      args_.push_back(s);
      continue;
    }
    if (s[1] == '-') {
      if (s.size() == 2) {
        // Counted before the rest is appended: "a -- b -c" records 1 and leaves a, b and -c as
        // positional arguments.
        args_len_at_dash_ = static_cast<int>(args_.size());
        args_.insert(args_.end(), it, args.end());
        break;
      }
      TRY(ParseLong(s, it, args.end()));
    } else {
      TRY(ParseShort(s, it, args.end()));
    }
  }
  return Ok();
}

std::string FlagSet::FlagUsages() const {
  struct Line {
    std::string head, tail;
  };
  std::vector<Line> lines;
  size_t width = 0;
  for (const auto& flag : Sorted()) {
    Line line;
    // The six spaces equal the width of "  -x, ", so the long names line up with or without a
    // shorthand.
    line.head =
        flag->shorthand.empty() ? "      --" + flag->name : "  -" + flag->shorthand + ", --" + flag->name;
    auto [varname, usage] = UnquoteUsage(*flag);
    if (!varname.empty()) line.head += " " + varname;
    if (!flag->no_opt_def_val.empty()) {
      std::string_view type = flag->value->Type();
      if (type == "string") {
        line.head += "[=\"" + flag->no_opt_def_val + "\"]";
      } else if (type != "bool" || flag->no_opt_def_val != "true") {
        line.head += "[=" + flag->no_opt_def_val + "]";
      }
    }
    // The extra 1 keeps the unsigned subtraction below positive. With a longest head of 20, width
    // is 21: that head gets 3 spaces, a head of 12 gets 11, and both usages start at column 23.
    width = std::max(width, line.head.size() + 1);
    line.tail = usage;
    if (!DefaultIsZero(*flag)) {
      line.tail += flag->value->Type() == "string" ? Sprintf(" (default %q)", flag->def_value)
                                                   : Sprintf(" (default %s)", flag->def_value);
    }
    lines.push_back(std::move(line));
  }
  std::string out;
  for (const Line& line : lines) {
    out += line.head;
    out.append(width - line.head.size() + 2, ' ');
    // Further lines of a usage text are indented to that same column.
    out += ReplaceNewlines(line.tail, width + 2);
    out += '\n';
  }
  return out;
}

}  // namespace base::command
