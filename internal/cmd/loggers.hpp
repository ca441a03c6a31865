// The request and response loggers handed to the client library.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>

namespace tvx::cmd {

// Whether the loggers below write anything at `verbosity`.
bool LogsAt(int64_t verbosity);
// Above 7: "HTTP Request: METHOD URL"; from 9: "Payload: BODY", masked.
void LogRequest(std::ostream& out, int64_t verbosity, std::string_view method, std::string_view url,
                std::optional<std::string_view> body);
// Above 7: "HTTP Response: STATUS"; from 9: "Payload: BODY", masked.
void LogResponse(std::ostream& out, int64_t verbosity, int status, std::string_view body);

}  // namespace tvx::cmd
