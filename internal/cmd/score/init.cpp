// score init: a starter Score file in the current directory.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "internal/clierr/clierr.hpp"
#include "internal/cmd/score/internal.hpp"
#include "internal/files/path.hpp"

namespace tvx::cmd::score {
namespace {

// The parts refer to each other by name and number: the ${resources.db...} and ${resources.dns...}
// placeholders need the db and dns entries below, the route's port 8080 is the one that www
// publishes, and PORT matches targetPort 3000. Change them together. The text starts right after
// the opening parenthesis so that the file has no blank first line.
constexpr std::string_view kStarter =
    R"(# Score provides a developer-centric and platform-agnostic workload specification
# that improves developer productivity and experience. It removes the configuration
# management between local and remote environments.
#
# The reference of the Score specification: https://docs.score.dev/docs/score-specification/score-spec-reference/

---
# The version of the Score specification that this file follows.
apiVersion: score.dev/v1b1

# The metadata that names the workload.
metadata:
  name: hello-world

# The network ports that the workload's service publishes.
service:
  ports:
    # The target port is the container's own port; it defaults to the port when not given.
    www:
      port: 8080
      targetPort: 3000

# The containers of the workload, by name.
containers:
  hello-world:
    # The image to run; "." stands for the image that score deploy is given.
    image: .
    # The environment variables of the container.
    variables:
      PORT: "3000"
      MESSAGE: Hello, World!
      DB_DATABASE: ${resources.db.name}
      DB_USER: ${resources.db.username}
      DB_PASSWORD: ${resources.db.password}
      DB_HOST: ${resources.db.host}
      DB_PORT: ${resources.db.port}

# The resources that the workload depends on, by name.
resources:
  # A route to the service under the host name of the dns resource.
  route:
    type: route
    params:
      host: ${resources.dns.host}
      path: /
      port: 8080
  # A host name for the route.
  dns:
    type: dns
  # A database whose connection details fill the variables above.
  db:
    type: postgres
)";

base::Status RunInit(scorectl& s) {
  constexpr std::string_view kPath = "score.yaml";
  // An existing score.yaml is emptied here, before anything is written. Passing data() to open
  // works because kPath views a string literal, which ends in a null character.
  int fd = ::open(kPath.data(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    return base::Fail(clierr::NewUnexpectedError(
        base::Errorf("create the Score file: %w", files::NewPathError("open", kPath, errno))));
  }
  printer::FdOutput out(fd, std::string(kPath));
  base::Status written = initScoreFile(out);
  // Closing comes before either result is examined, so the descriptor is released on the failure
  // path too.
  bool closed = ::close(fd) == 0;
  // Saved at once because later calls may change errno. The value means something only when close
  // failed.
  int close_errno = errno;
  // When both the write and the close fail, the write error is reported, as it came first.
  if (!written) {
    return base::Fail(
        clierr::NewUnexpectedError(base::Errorf("initialize the Score file: %w", written.error())));
  }
  // A file system may report a failed write only when the file is closed.
  if (!closed) {
    return base::Fail(clierr::NewUnexpectedError(
        base::Errorf("initialize the Score file: %w", files::NewPathError("close", kPath, close_errno))));
  }
  // Success is announced only after the close has succeeded, and through the text printer whatever
  // output format is configured.
  if (base::Status printed = s.tvx->Printer("text")->Write("Score file successfully initialized!");
      !printed) {
    return base::Fail(clierr::NewUnexpectedError(printed.error()));
  }
  return base::Ok();
}

}  // namespace

base::Status initScoreFile(printer::Output& out) {
  printer::WriteResult r = out.Write(kStarter);
  if (r.error) return base::Fail(base::Errorf("failed to write a score file: %w", *r.error));
  // An output that reports no error but took no bytes counts as a failure, since the file would be
  // left empty.
  if (r.written == 0) return base::Fail(base::NewError("no bytes were written"));
  return base::Ok();
}

// The handler holds its own shared_ptr, which keeps the scorectl alive for as long as the command
// can run.
std::unique_ptr<base::command::Command> NewInitCmd(std::shared_ptr<scorectl> s) {
  return std::make_unique<base::command::Command>(base::command::CommandSpec{
      .use = "init",
      .short_help = "Initialize the Score file",
      .long_help = "Create a starter Score file.",
      .args = base::command::ExactArgs(0),
      .run = [s](base::command::Command&, const std::vector<std::string>&) { return RunInit(*s); }});
}

}  // namespace tvx::cmd::score
