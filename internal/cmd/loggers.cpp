/*
 * Each call builds its whole text first and writes it with one flush. Both loggers return early
 * through LogsAt, so nothing is formatted or masked at 7 or below.
 */
#include "internal/cmd/loggers.hpp"

#include <ostream>

#include "base/format/format.hpp"
#include "base/http/check.hpp"
#include "internal/rest/mask.hpp"

namespace tvx::cmd {

bool LogsAt(int64_t verbosity) { return verbosity > 7; }

void LogRequest(std::ostream& out, int64_t verbosity, std::string_view method, std::string_view url,
                std::optional<std::string_view> body) {
  if (!LogsAt(verbosity)) return;
  std::string text = base::Sprintf("HTTP Request: %s %s\n", method, base::http::RedactUrl(url));
  // Verbosity 8 stops after the request line. From 9 an absent body is treated as an empty one.
  if (verbosity >= 9) text += base::Sprintf("Payload: %s\n", rest::MaskBody(body.value_or("")));
  out << text << std::flush;
}

void LogResponse(std::ostream& out, int64_t verbosity, int status, std::string_view body) {
  if (!LogsAt(verbosity)) return;
  std::string text = base::Sprintf("HTTP Response: %d\n", status);
  if (verbosity >= 9) text += base::Sprintf("Payload: %s\n", rest::MaskBody(body));
  out << text << std::flush;
}

}  // namespace tvx::cmd
