// Structured, levelled logging: records of a time, a level, a message and
// key-value attributes, passed to one handler that the program installs.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.hpp"
#include "base/timefmt/time.hpp"

namespace veldra::logging {

enum class Level : int { kDebug = -4, kInfo = 0, kWarn = 4, kError = 8 };

// "DEBUG", "INFO", "WARN", "ERROR".
std::string_view LevelName(Level level);

// An attribute value. Scalars print as their plain text; JSON values print
// as their encoded text.
class Value {
 public:
  enum class Kind { kString, kInt, kUint, kFloat, kBool, kDuration, kJson };

  static Value String(std::string s) { return Value(Kind::kString, std::move(s)); }
  static Value Int(int64_t v);
  static Value Uint(uint64_t v);
  static Value Float(double v);
  static Value Bool(bool v) { return Value(Kind::kBool, v ? "true" : "false"); }
  static Value Duration(base::timefmt::Duration d);
  static Value Json(const nlohmann::json& v);
  // Already encoded JSON text.
  static Value RawJson(std::string text) { return Value(Kind::kJson, std::move(text)); }

  Kind kind() const { return kind_; }
  // The plain text of a scalar, or the JSON text.
  const std::string& text() const { return text_; }

 private:
  Value(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

struct Attr {
  std::string key;
  Value value;
};

inline Attr String(std::string key, std::string value) {
  return {std::move(key), Value::String(std::move(value))};
}
inline Attr Int(std::string key, int64_t value) { return {std::move(key), Value::Int(value)}; }
inline Attr Bool(std::string key, bool value) { return {std::move(key), Value::Bool(value)}; }
inline Attr Json(std::string key, const nlohmann::json& value) {
  return {std::move(key), Value::Json(value)};
}
// An error value logged as its JSON form; errors without one log as {}.
inline Attr Err(std::string key, std::string json_form = "{}") {
  return {std::move(key), Value::RawJson(std::move(json_form))};
}

struct Record {
  base::timefmt::Time time;
  Level level = Level::kInfo;
  std::string message;
  std::vector<Attr> attrs;
};

class Handler {
 public:
  virtual ~Handler() = default;
  virtual bool Enabled(Level level) const = 0;
  virtual base::Status Handle(const Record& record) const = 0;
  // Copies that carry more attributes, or one more group.
  virtual std::shared_ptr<const Handler> WithAttrs(std::vector<Attr> attrs) const = 0;
  virtual std::shared_ptr<const Handler> WithGroup(std::string name) const = 0;
};

// The front end that code logs through. Cheap to copy.
class Logger {
 public:
  explicit Logger(std::shared_ptr<const Handler> handler) : handler_(std::move(handler)) {}

  bool Enabled(Level level) const { return handler_->Enabled(level); }
  // A failed write is dropped: logging never stops the program.
  void Log(Level level, std::string message, std::vector<Attr> attrs = {}) const;
  void Debug(std::string message, std::vector<Attr> attrs = {}) const {
    Log(Level::kDebug, std::move(message), std::move(attrs));
  }
  void Info(std::string message, std::vector<Attr> attrs = {}) const {
    Log(Level::kInfo, std::move(message), std::move(attrs));
  }
  void Warn(std::string message, std::vector<Attr> attrs = {}) const {
    Log(Level::kWarn, std::move(message), std::move(attrs));
  }
  void Error(std::string message, std::vector<Attr> attrs = {}) const {
    Log(Level::kError, std::move(message), std::move(attrs));
  }

  Logger With(std::vector<Attr> attrs) const { return Logger(handler_->WithAttrs(std::move(attrs))); }
  Logger WithGroup(std::string name) const { return Logger(handler_->WithGroup(std::move(name))); }
  const Handler& handler() const { return *handler_; }
  const std::shared_ptr<const Handler>& shared_handler() const { return handler_; }

 private:
  std::shared_ptr<const Handler> handler_;
};

// The program's logger; until SetDefault, INFO lines on standard error.
Logger Default();
void SetDefault(Logger logger);

}  // namespace veldra::logging
