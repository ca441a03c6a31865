/*
 * Renders attribute values to text when they are created, filters and stamps records, and holds
 * the process-wide default handler. A call on Default() copies the current handler out of a locked
 * slot, and Log then passes the record to it outside that lock.
 */
#include "internal/logging/log.hpp"

#include <unistd.h>

#include <mutex>
#include <nlohmann/json.hpp>

#include "base/format/format.hpp"
#include "base/timefmt/clock.hpp"
#include "base/timefmt/duration.hpp"
#include "internal/logging/json_text.hpp"
#include "internal/logging/line_writer.hpp"

namespace veldra::logging {

std::string_view LevelName(Level level) {
  switch (level) {
    case Level::kDebug:
      return "DEBUG";
    case Level::kInfo:
      return "INFO";
    case Level::kWarn:
      return "WARN";
    case Level::kError:
      return "ERROR";
  }
  // Reached only for a number cast to Level that matches no enumerator.
  return "INFO";
}

Value Value::Int(int64_t v) { return Value(Kind::kInt, std::to_string(v)); }
Value Value::Uint(uint64_t v) { return Value(Kind::kUint, std::to_string(v)); }
Value Value::Float(double v) { return Value(Kind::kFloat, base::FormatFloatShortest(v)); }
Value Value::Duration(base::timefmt::Duration d) {
  return Value(Kind::kDuration, base::timefmt::FormatDuration(d));
}
Value Value::Json(const nlohmann::json& v) { return Value(Kind::kJson, jsontext::Encode(v)); }

void Logger::Log(Level level, std::string message, std::vector<Attr> attrs) const {
  // Comes first so that a filtered record costs neither a clock reading nor any formatting.
  if (!handler_->Enabled(level)) return;
  Record record{.time = base::timefmt::SystemClock().Now(),
                .level = level,
                .message = std::move(message),
                .attrs = std::move(attrs)};
  (void)handler_->Handle(record);  // a line that cannot be written is dropped
}

namespace {

// The mutex guards the pointer, not the handler behind it.
struct DefaultSlot {
  std::mutex mu;
  std::shared_ptr<const Handler> handler;
};

// Never destroyed: threads that outlive main may still log.
DefaultSlot& Slot() {
  // A static local is initialised once even when several threads make the first call together.
  static DefaultSlot* slot = [] {
    auto* s = new DefaultSlot;
    s->handler = std::make_shared<LogLineWriter>(FdOutput(STDERR_FILENO, "/dev/stderr"), Level::kInfo);
    return s;
  }();
  return *slot;
}

}  // namespace

Logger Default() {
  DefaultSlot& slot = Slot();
  std::lock_guard lock(slot.mu);
  // The returned Logger shares ownership, so it stays usable after SetDefault swaps the slot.
  return Logger(slot.handler);
}

void SetDefault(Logger logger) {
  DefaultSlot& slot = Slot();
  std::lock_guard lock(slot.mu);
  slot.handler = logger.shared_handler();
}

}  // namespace veldra::logging
