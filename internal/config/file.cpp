/*
 * Reads tvxctl's configuration file, merges it with flags and environment, and writes it back.
 * Load remembers which file it used, and readConfigFile returns to that file, takes a lock and
 * hands out the record, the whole document and the lock together. The caller changes the record
 * and passes it with the document to writeConfigFile, holding the lock until that returns, since
 * the writer takes none itself. The table kTextKeys drives loading, decoding and writing alike.
 */
#include "internal/config/file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>

#include "base/command/value.hpp"
#include "base/io/read.hpp"
#include "base/yaml/convert.hpp"
#include "base/yaml/emit.hpp"

namespace tvx::config {
namespace {

using base::json::Value;

// Far more than any configuration holds; a larger file is not one.
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;

// The file that Load read, for the writers.
std::string& UsedPath() {
  // Allocated once and not deleted, so the string stays valid even for code that runs during
  // process exit. It is empty until Load has found a file.
  static std::string* path = new std::string;
  return *path;
}

// An operating-system failure worded as the platform words it: "open
// /home/u/.tvxctl: permission denied".
base::Error OsError(std::string_view op, std::string_view path, int errnum) {
  std::string text = std::strerror(errnum);
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return base::Errorf("%s %s: %s", op, path, text);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a regular file counts, while a directory of that name is
  // passed over.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first configuration file in the home directory, or "".
std::string SearchFile(const std::string& home) {
  static constexpr std::array<std::string_view, 12> kExtensions = {
      "json", "toml", "yaml", "yml", "properties", "props", "prop", "hcl", "tfvars", "dotenv", "env", "ini"};
  std::string base = home + "/" + std::string(kFileName);
  // The order of the list decides: with both .tvxctl.json and .tvxctl.yaml present the first is
  // used. The name without an extension comes last.
  for (std::string_view ext : kExtensions) {
    std::string candidate = base + "." + std::string(ext);
    if (IsRegularFile(candidate)) return candidate;
  }
  return IsRegularFile(base) ? base : "";
}

base::Result<std::string> ReadWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int errnum = errno;
    base::Error err = OsError("open", path, errnum);
    // Only a missing file gets the FileNotFound kind, so a caller can tell it from, say, a
    // permission failure. errno was saved first because building the error may change it.
    if (errnum == ENOENT) return base::Fail(base::Error::OfKind(FileNotFound{path}, err.Message()));
    return base::Fail(err);
  }
  base::Result<std::string> out = base::io::ReadAll(fd, kMaxFileBytes, path);
  ::close(fd);
  if (!out) {
    // A failed system call is reworded like the open failure above; other failures of ReadAll go
    // out unchanged.
    if (const base::io::ReadFailure* f = base::As<base::io::ReadFailure>(out.error())) {
      return base::Fail(OsError("read", path, f->errnum));
    }
  }
  return out;
}

// The file's mapping (an empty one for an empty file).
base::Result<Value> ParseDocument(std::string_view text) {
  base::Result<Value> doc = base::yaml::FirstDocumentToJson(text);
  if (!doc) return base::Fail(base::Errorf("While parsing config: %w", doc.error()));
  // An empty file is a valid configuration without values, whereas a list or a scalar at the top
  // is an error.
  if (doc->is_null()) return Value::object();
  if (!doc->is_object()) {
    return base::Fail(base::NewError("While parsing config: the configuration file does not hold a mapping"));
  }
  return std::move(*doc);
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The member of `doc` whose key is `key` without regard to case: the exact
// spelling first, else the last spelling in key order.
const Value* FindKey(const Value& doc, std::string_view key) {
  // For the key "org", a file with "org" and "Org" yields "org"; one with "ORG" and "Org" yields
  // "Org", the later of the two in key order.
  if (auto it = doc.find(std::string(key)); it != doc.end()) return &*it;
  const Value* found = nullptr;
  std::string lower = Lower(key);
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (Lower(it.key()) == lower) found = &it.value();
  }
  return found;
}

std::string_view TypeName(const Value& v) {
  if (v.is_object()) return "map[string]interface {}";
  if (v.is_array()) return "[]interface {}";
  return "interface {}";
}

// A file value as text; scalars of other types read as their text.
base::Result<std::string> TextOf(std::string_view key, const Value& v) {
  if (v.is_null()) return std::string();
  if (v.is_string()) return v.get<std::string>();
  // A boolean becomes "1" or "0", not "true" or "false"; an integer such as 123 becomes "123".
  if (v.is_boolean()) return std::string(v.get<bool>() ? "1" : "0");
  if (v.is_number_integer() || v.is_number_unsigned()) return v.dump();
  if (v.is_number_float()) return base::Sprintf("%v", v.get<double>());
  return base::Fail(
      base::Errorf("'%s' expected type 'string', got unconvertible type '%s'", key, TypeName(v)));
}

base::Result<int64_t> IntOf(std::string_view key, const Value& v) {
  if (v.is_null()) return int64_t{0};
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_boolean()) return int64_t{v.get<bool>() ? 1 : 0};
  if (v.is_number_float()) {
    double d = v.get<double>();
    // The bounds lie just inside the int64_t range, outside of which the cast would be undefined.
    // 2.7 becomes 2; 1e19 and NaN fail the test and end in the type error below.
    if (d >= -9.2e18 && d <= 9.2e18) return static_cast<int64_t>(d);
  }
  if (v.is_string()) {
    base::Result<int64_t> n = base::command::ParseInt(v.get<std::string>(), 64);
    if (n) return *n;
    return base::Fail(base::Errorf("cannot parse '%s' as int: %w", key, n.error()));
  }
  return base::Fail(
      base::Errorf("'%s' expected type 'int64', got unconvertible type '%s'", key, TypeName(v)));
}

// One row ties a key of the file to its Config member, its flag and its environment variable.
struct TextKey {
  std::string_view key;
  std::string Config::*field;
  // Empty for the keys that come from the file alone.
  std::string_view flag;
  std::string_view env;
};

// A new text setting needs a row here to be loaded, decoded and written. The array size has to
// grow with it.
constexpr std::array<TextKey, 9> kTextKeys = {{
    {"apiPrefix", &Config::ApiPrefix, "api-prefix", "TARVEX_API_PREFIX"},
    {"context", &Config::Context, "", ""},
    {"org", &Config::Org, "org", "TARVEX_ORG"},
    {"app", &Config::App, "app", "TARVEX_APP"},
    {"env", &Config::Env, "env", "TARVEX_ENV"},
    {"currentDelta", &Config::CurrentDelta, "", ""},
    {"token", &Config::Token, "token", "TARVEX_TOKEN"},
    {"deviceID", &Config::DeviceID, "", ""},
    {"output", &Config::Output, "output", "TARVEX_OUTPUT"},
}};
// Kept apart from kTextKeys because its member is a number; DecodeFile and writeConfigFile each
// handle it on its own.
constexpr std::string_view kVerboseKey = "verbose";

// The file's own values, "verbose" included.
base::Result<Config> DecodeFile(const Value& doc) {
  // Flags and environment play no part here, so a record that is changed and written back does not
  // carry a one-time flag into the file.
  Config out;
  for (const TextKey& k : kTextKeys) {
    if (const Value* v = FindKey(doc, k.key)) {
      ASSIGN_OR_RETURN(out.*k.field, TextOf(k.key, *v));
    }
  }
  if (const Value* v = FindKey(doc, kVerboseKey)) {
    ASSIGN_OR_RETURN(out.Verbosity, IntOf(kVerboseKey, *v));
  }
  return out;
}

// Where a write lands: the file that links lead to (one that does not exist
// yet included), the path itself when it is no link.
std::string WriteTarget(const std::string& path) {
  std::error_code ec;
  std::filesystem::path target(path);
  if (!std::filesystem::is_symlink(target, ec)) return path;
  // canonical fails when the end of the chain does not exist, and the loop below then follows the
  // links by hand. Its limit of 40 hops ends a chain that loops.
  std::filesystem::path resolved = std::filesystem::canonical(target, ec);
  if (!ec) return resolved.string();
  // A link to nothing yet: its target is where the file will be.
  for (int hops = 0; hops < 40 && std::filesystem::is_symlink(target, ec); ++hops) {
    std::filesystem::path next = std::filesystem::read_symlink(target, ec);
    if (ec) break;
    // A relative link counts from the directory that holds it: /home/u/.tvxctl pointing to
    // dots/tvxctl leads to /home/u/dots/tvxctl.
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target.string();
}

// A write replaces a regular file or creates one; a device, a pipe or a
// directory named as the configuration file is never replaced.
base::Status CheckReplaceable(const std::string& target) {
  struct stat st;
  // lstat does not follow links, so a link that WriteTarget could not resolve to its end is
  // refused as not a regular file.
  if (::lstat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return base::Ok();
    return base::Fail(OsError("stat", target, errno));
  }
  if (!S_ISREG(st.st_mode)) {
    return base::Fail(base::Errorf("refusing to replace %s: not a regular file", target));
  }
  return base::Ok();
}

// An exclusive lock on "<target>.lock", released when the last copy of the
// handle goes. The lock file stays: removing it would let a later writer lock
// a new file while an earlier one still holds the old.
base::Result<std::shared_ptr<const void>> LockBeside(const std::string& target) {
  std::string lock_path = target + ".lock";
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return base::Fail(OsError("open", lock_path, errno));
  // Blocks until the other holder lets go; a signal that interrupts the wait only starts it again.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    int errnum = errno;
    ::close(fd);
    return base::Fail(OsError("lock", lock_path, errnum));
  }
  // Closing the descriptor releases the lock, so the deleter needs nothing but the number, which
  // it owns on the heap.
  return std::shared_ptr<const void>(new int(fd), [](const void* p) {
    const int* held = static_cast<const int*>(p);
    ::close(*held);
    delete held;
  });
}

base::Result<Value> LoadDocument(const std::string& path) {
  ASSIGN_OR_RETURN(std::string text, ReadWholeFile(path));
  return ParseDocument(text);
}

}  // namespace

// Each text setting takes the first source that has it: a flag given by the user, a non-empty
// environment variable, the file, then the flag's default. With --org a, TARVEX_ORG=b and org: c
// in the file the result is "a"; without the flag it is "b"; without both it is "c".
base::Status Load(Config& cfg, std::string_view path, const base::command::FlagSet& flags) {
  base::Result<std::string> home = HomeDir();
  if (!home) {
    std::cout.flush();
    std::fputs("Unable to determine user's home directory\n", stderr);
    std::exit(1);
  }
  std::string file = path.empty() ? SearchFile(*home) : std::string(path);
  Value doc = Value::object();
  if (!file.empty()) {
    ASSIGN_OR_RETURN(doc, LoadDocument(file));
  }
  // Set only after the file was read and parsed, so a failed Load does not change which file later
  // writes go to.
  UsedPath() = file;

  for (const TextKey& k : kTextKeys) {
    const base::command::Flag* flag = k.flag.empty() ? nullptr : flags.Lookup(k.flag);
    if (flag && flag->changed) {
      cfg.*k.field = flag->value->String();
      continue;
    }
    if (!k.env.empty()) {
      const char* env = std::getenv(std::string(k.env).c_str());
      // A variable that is set but empty counts as absent, so it cannot blank out a value of the
      // file.
      if (env && *env) {
        cfg.*k.field = env;
        continue;
      }
    }
    if (const Value* v = FindKey(doc, k.key)) {
      ASSIGN_OR_RETURN(cfg.*k.field, TextOf(k.key, *v));
      continue;
    }
    // Keys without a flag, such as currentDelta, are cleared here, so nothing that cfg held before
    // survives.
    cfg.*k.field = flag ? flag->value->String() : std::string();
  }
  // Has to follow the loop, because it builds on the final organization, application and
  // environment and replaces the file's context when an organization is set.
  loadContext(cfg);
  return base::Ok();
}

// Opens a read-change-write cycle on the file that Load used, or on a new one in the home
// directory. The lock travels in the result; letting it go before the write would allow another
// process to write in between.
base::Result<ConfigFile> readConfigFile() {
  std::string path = UsedPath();
  if (path.empty()) {
    ASSIGN_OR_RETURN(std::string home, HomeDir());
    path = home + "/" + std::string(kFileName);
    // O_EXCL makes creation and the test for existence one step. A file that appeared in the
    // meantime gives EEXIST and is simply used.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
    } else if (errno != EEXIST) {
      return base::Fail(OsError("open", path, errno));
    }
  }
  const std::string target = WriteTarget(path);
  TRY(CheckReplaceable(target));
  // The lock comes before the read, so the document cannot be outdated by another lock holder. It
  // is taken beside the resolved target, so that writers arriving through different links meet at
  // the same lock.
  ASSIGN_OR_RETURN(std::shared_ptr<const void> lock, LockBeside(target));
  ASSIGN_OR_RETURN(Value doc, LoadDocument(path));
  ASSIGN_OR_RETURN(Config record, DecodeFile(doc));
  return ConfigFile{
      .record = std::move(record), .path = path, .document = std::move(doc), .lock = std::move(lock)};
}

// Without a document to keep, the file afterwards holds only the settings of the record.
base::Status writeConfigFile(const std::string& path, const Config& record) {
  return writeConfigFile(path, record, Value::object());
}

base::Status writeConfigFile(const std::string& path, const Config& record, const Value& kept) {
  Value doc = kept.is_object() ? kept : Value::object();
  // Removes every spelling of a key. Otherwise an old "ORG" would remain beside the new "org".
  auto drop = [&doc](std::string_view key) {
    std::string lower = Lower(key);
    for (auto it = doc.begin(); it != doc.end();) {
      it = Lower(it.key()) == lower ? doc.erase(it) : std::next(it);
    }
  };
  for (const TextKey& k : kTextKeys) {
    drop(k.key);
    // An empty member removes its key from the file; no empty string is stored. Keys outside the
    // table stay as they were in kept.
    if (!(record.*k.field).empty()) doc[std::string(k.key)] = record.*k.field;
  }
  drop(kVerboseKey);
  if (record.Verbosity != 0) doc[std::string(kVerboseKey)] = record.Verbosity;
  // Done before a file is touched, so a failure here leaves the old configuration in place.
  ASSIGN_OR_RETURN(std::string text, base::yaml::Emit(doc));

  // A link is followed, so that a file kept elsewhere stays where it is.
  const std::string final_path = WriteTarget(path);
  TRY(CheckReplaceable(final_path));
  std::filesystem::path dir = std::filesystem::path(final_path).parent_path();
  // The temporary file sits in the target's own directory, because rename cannot cross file
  // systems. A bare file name has no directory part and uses ".".
  std::string tmp = (dir.empty() ? std::string(".") : dir.string()) + "/.tvxctl-XXXXXX";
  // mkostemp replaces the X's inside tmp, which from here on holds the real name for unlink and
  // rename.
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return base::Fail(OsError("open", final_path, errno));
  // errno is passed as an argument and so is read before close and unlink can overwrite it. The
  // message names the final file, not the temporary one.
  auto fail = [&](std::string_view op, int errnum) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return base::Fail(OsError(op, final_path, errnum));
  };
  // The file may hold the token, so only its owner gets access, whatever mode the replaced file
  // had.
  if (::fchmod(fd, 0600) != 0) return fail("chmod", errno);
  // write may accept only part of the text; done counts what is written and the loop continues
  // from there.
  for (size_t done = 0; done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("write", errno);
    done += static_cast<size_t>(n);
  }
  // The data must be on disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (::fsync(fd) != 0) return fail("write", errno);
  // This failure does not go through fail, which would close the descriptor a second time.
  if (::close(fd) != 0) {
    ::unlink(tmp.c_str());
    return base::Fail(OsError("write", final_path, errno));
  }
  // rename swaps the file in one step, so a reader sees either the whole old file or the whole new
  // one.
  if (::rename(tmp.c_str(), final_path.c_str()) != 0) {
    int errnum = errno;
    ::unlink(tmp.c_str());
    return base::Fail(OsError("rename", final_path, errnum));
  }
  return base::Ok();
}

std::string FilePathFromEnvironment() {
  const char* env = std::getenv("TARVEX_CONFIG");
  return env ? std::string(env) : std::string();
}

std::string DefaultFilePath(const std::string& home) {
  // A file named by the environment wins without a test for its existence; if it is missing,
  // reading it reports that.
  if (std::string named = FilePathFromEnvironment(); !named.empty()) return named;
  return SearchFile(home);
}

// Reads one file's own values without taking the lock or changing the remembered path. Read
// failures keep their kind, such as FileNotFound, while bad YAML and unconvertible values both
// become ParseFailure.
base::Result<Config> ReadFileValues(const std::string& path) {
  ASSIGN_OR_RETURN(std::string text, ReadWholeFile(path));
  auto parse_failure = [](const base::Error& err) {
    return base::Fail(base::Error::OfKind(ParseFailure{}, err.Message(), {err}));
  };
  base::Result<Value> doc = ParseDocument(text);
  if (!doc) return parse_failure(doc.error());
  base::Result<Config> values = DecodeFile(*doc);
  if (!values) return parse_failure(values.error());
  return values;
}

}  // namespace tvx::config
