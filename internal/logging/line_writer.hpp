// The handler behind veldra's logger: one plain text line per record,
//   2025-04-01 08:30:53 DEBUG [g1,g2] received id="7" req="{\"id\":7}"
// written with a single write so that lines of different threads never mix.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.hpp"
#include "base/timefmt/clock.hpp"
#include "internal/logging/log.hpp"

namespace veldra::logging {

// Where the lines go: standard error or the log file.
class Output {
 public:
  virtual ~Output() = default;
  // Writes all of `bytes`.
  virtual base::Status Write(std::string_view bytes) = 0;
};

// An output over an open file descriptor (not closed by it); a failed write
// reads "write NAME: CAUSE", as the cause of a session's end shows it.
std::shared_ptr<Output> FdOutput(int fd, std::string name);

// The system's text for an errno value, lower-cased as error texts are.
std::string ErrnoText(int err);

class LogLineWriter final : public Handler {
 public:
  LogLineWriter(std::shared_ptr<Output> output, Level level);

  bool Enabled(Level level) const override;
  base::Status Handle(const Record& record) const override;
  std::shared_ptr<const Handler> WithAttrs(std::vector<Attr> attrs) const override;
  std::shared_ptr<const Handler> WithGroup(std::string name) const override;

  // Text from code that logs plain lines: one INFO record with `bytes` as
  // its message, whatever the minimum level.
  base::Status Write(std::string_view bytes) const;

  // The line of `record` as Handle writes it.
  std::string Format(const Record& record) const;

  // Lets tests fix the time of the lines that Write makes.
  void SetClock(const base::timefmt::Clock* clock) { clock_ = clock; }

 private:
  std::shared_ptr<Output> output_;
  std::vector<Attr> attrs_;
  std::vector<std::string> groups_;
  Level level_;
  const base::timefmt::Clock* clock_;
};

// Installs a LogLineWriter on `output` as the default logger, at DEBUG in
// debug mode and INFO otherwise.
void SetupLogging(bool debug, std::shared_ptr<Output> output);

}  // namespace veldra::logging
