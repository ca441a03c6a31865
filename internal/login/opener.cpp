/*
 * Starts a program without waiting for it, and uses that to pass a URL to the desktop's opener.
 * IsWebURL is a separate check that OpenURL does not make itself, so a caller has to make it
 * beforehand.
 */
#include "internal/login/opener.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/url/url.hpp"

extern char** environ;

namespace tvx::login {

base::Status StartDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return base::Fail(base::NewError("no program to start"));
  std::vector<char*> args;
  // The pointers borrow the strings of argv, which outlive the spawn call. The const_cast only
  // satisfies the signature, and the list must end in a null pointer.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These opens happen in the child, so this program's own streams stay as they are.
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  }
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number instead of setting errno, so rc is what strerror needs.
  if (rc != 0) return base::Fail(base::Errorf("exec: %q: %s", argv[0], std::strerror(rc)));
  // Not waited for: the opener may outlive this program.
  return base::Ok();
}

bool IsWebURL(const std::string& url) {
  base::Result<base::url::Url> u = base::url::Parse(url);
  // The authority is looked at only after parsing has succeeded, and it must be both present and
  // non-empty.
  return u && (u->scheme == "http" || u->scheme == "https") && u->authority && !u->authority->empty();
}

base::Status OpenURL(const std::string& url) { return StartDetached({"xdg-open", url}); }

}  // namespace tvx::login
