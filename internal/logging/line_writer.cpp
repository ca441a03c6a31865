/*
 * Turns each log record into one text line and passes it to an Output in a single call. Handle
 * sends what Format builds; WithAttrs and WithGroup return extended copies that share the same
 * output and leave the original as it was. Handle doesn't check the level: Logger::Log asks
 * Enabled first, and Write skips that question on purpose.
 */
#include "internal/logging/line_writer.hpp"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "base/format/format.hpp"
#include "base/timefmt/local.hpp"

namespace veldra::logging {
namespace {

class FdOutputImpl final : public Output {
 public:
  FdOutputImpl(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  base::Status Write(std::string_view bytes) override {
    // The system may take fewer bytes than offered: if it takes 60 of 100, the next round offers
    // the other 40. EINTR means a signal came before anything was written, so the same bytes are
    // offered again.
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return base::Fail(base::Errorf("write %s: %s", name_, ErrnoText(errno)));
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return base::Ok();
  }

 private:
  int fd_;
  std::string name_;
};

// JSON text goes in bare because it is already encoded. Everything else is quoted, numbers
// included (id="7"), which also keeps a line break in a value from splitting the line.
void AppendAttr(std::string& line, const Attr& attr) {
  line += ' ';
  line += attr.key;
  line += '=';
  if (attr.value.kind() == Value::Kind::kJson) {
    line += attr.value.text();
  } else {
    line += base::Quote(attr.value.text());
  }
}

}  // namespace

std::shared_ptr<Output> FdOutput(int fd, std::string name) {
  return std::make_shared<FdOutputImpl>(fd, std::move(name));
}

std::string ErrnoText(int err) {
  std::string text = std::strerror(err);
  // The cast is needed because tolower is undefined for negative char values.
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

LogLineWriter::LogLineWriter(std::shared_ptr<Output> output, Level level)
    : output_(std::move(output)), level_(level), clock_(&base::timefmt::SystemClock()) {}

// Works because the enumerators rise with severity, from -4 for debug to 8 for error.
bool LogLineWriter::Enabled(Level level) const { return static_cast<int>(level) >= static_cast<int>(level_); }

std::string LogLineWriter::Format(const Record& record) const {
  std::string line = base::timefmt::FormatLocal(record.time);
  line += ' ';
  line += LevelName(record.level);
  line += ' ';
  if (!groups_.empty()) {
    line += '[';
    for (size_t i = 0; i < groups_.size(); ++i) {
      if (i > 0) line += ',';
      line += groups_[i];
    }
    line += "] ";
  }
  std::string_view message = record.message;
  // The line gets its own line break below, so one at the end of the message would leave a blank
  // line.
  if (message.ends_with('\n')) message.remove_suffix(1);
  line += message;
  for (const Attr& a : attrs_) AppendAttr(line, a);
  for (const Attr& a : record.attrs) AppendAttr(line, a);
  line += '\n';
  return line;
}

base::Status LogLineWriter::Handle(const Record& record) const { return output_->Write(Format(record)); }

std::shared_ptr<const Handler> LogLineWriter::WithAttrs(std::vector<Attr> attrs) const {
  auto copy = std::make_shared<LogLineWriter>(*this);
  copy->attrs_.insert(copy->attrs_.end(), std::make_move_iterator(attrs.begin()),
                      std::make_move_iterator(attrs.end()));
  return copy;
}

std::shared_ptr<const Handler> LogLineWriter::WithGroup(std::string name) const {
  auto copy = std::make_shared<LogLineWriter>(*this);
  copy->groups_.push_back(std::move(name));
  return copy;
}

base::Status LogLineWriter::Write(std::string_view bytes) const {
  return Handle(
      Record{.time = clock_->Now(), .level = Level::kInfo, .message = std::string(bytes), .attrs = {}});
}

void SetupLogging(bool debug, std::shared_ptr<Output> output) {
  SetDefault(
      Logger(std::make_shared<LogLineWriter>(std::move(output), debug ? Level::kDebug : Level::kInfo)));
}

}  // namespace veldra::logging
