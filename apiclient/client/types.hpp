// The small types that the generated models and operations are made of:
// contexts, editors and senders, JSON values of any kind, UUIDs and the
// empty record of inline one-of answers. Light on purpose: every generated
// header includes it, and none of them pulls in the JSON library.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/errors/errors.hpp"
#include "base/http/message.hpp"
#include "base/json/value.hpp"
#include "base/timefmt/time.hpp"

namespace base::json {
class Writer;
class Decoder;
class TextDecoder;
struct Node;
}  // namespace base::json

namespace apiclient::client {

using Context = base::http::Context;

// The sender of every request: the libcurl transport in the programs, a
// logging wrapper around it, or a fake in tests.
using HttpRequestDoer = base::http::Doer;

// Changes a request before it is sent (in practice its headers); an error
// stops the call before anything is sent.
using RequestEditorFn = std::function<base::Status(const Context& ctx, base::http::Request& req)>;

// The per-call editors of one call, run after the client-wide ones.
using Editors = std::vector<RequestEditorFn>;

// Any JSON value (a free-form member such as `spec` or a webhook payload).
// Held by pointer so that model headers need only the declaration of the
// JSON value; integers stay exact. The default value is JSON null.
class AnyValue {
 public:
  static constexpr std::string_view kJsonTypeName = "interface {}";

  AnyValue();
  AnyValue(base::json::Value v);  // NOLINT: a JSON value is an AnyValue
  AnyValue(const AnyValue& o);
  AnyValue(AnyValue&& o) noexcept;
  AnyValue& operator=(const AnyValue& o);
  AnyValue& operator=(AnyValue&& o) noexcept;
  ~AnyValue();

  const base::json::Value& get() const;
  base::json::Value& get();
  bool IsNull() const;

  friend bool operator==(const AnyValue& a, const AnyValue& b);

 private:
  std::unique_ptr<base::json::Value> v_;
};
void WriteJson(base::json::Writer& w, const AnyValue& v);
void ReadJson(base::json::Decoder& d, const base::json::Value& x, AnyValue& out);

// A UUID (16 bytes), written in its canonical form of 36 lower-case
// hexadecimal characters in groups of 8, 4, 4, 4 and 12.
class Uuid {
 public:
  Uuid() = default;
  explicit Uuid(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}

  // Reads the canonical form in either letter case.
  static base::Result<Uuid> Parse(std::string_view text);

  std::string String() const;
  const std::array<uint8_t, 16>& bytes() const { return bytes_; }

  friend bool operator==(const Uuid&, const Uuid&) = default;

 private:
  std::array<uint8_t, 16> bytes_{};
};

// The answer of an inline one-of: the client names none of its members, so it
// keeps nothing; any JSON object or null reads, any other value fails.
struct InlineOneOf {
  static constexpr std::string_view kJsonTypeName = "client.InlineOneOf";
  friend bool operator==(const InlineOneOf&, const InlineOneOf&) = default;
};
void WriteJson(base::json::Writer& w, const InlineOneOf& v);
void ReadJson(base::json::Decoder& d, const base::json::Value& x, InlineOneOf& out);

// Status text ("404 Not Found") and code of a typed answer's HTTP response;
// "" and 0 without one.
std::string StatusOf(const std::optional<base::http::Response>& rsp);
int StatusCodeOf(const std::optional<base::http::Response>& rsp);

}  // namespace apiclient::client
