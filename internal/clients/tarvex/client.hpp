// veldra's access to the service: the token that tvxctl stored, the client
// library for the operations it knows, and four requests of our own for the
// endpoints it lacks (action pipelines and the documentation assistant).
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apiclient/client/client.hpp"
#include "base/command/context.hpp"
#include "base/errors/errors.hpp"
#include "base/http/message.hpp"
#include "base/json/value.hpp"

namespace base::json {
class Writer;
class Decoder;
}  // namespace base::json

namespace veldra::tarvex {

using Ctx = base::command::Context;
using apiclient::client::Context;

// How long one request may take; a service that accepts the connection and
// never answers must not hold the assistant. Past it the request fails as a
// network failure.
inline constexpr std::chrono::milliseconds kCallTimeout = std::chrono::seconds(60);

inline constexpr std::string_view kNotLoggedIn =
    "The user is not currently logged in and should be prompted to run 'tvxctl login' to fix this.";

// The token: $TARVEX_TOKEN when it is not empty, else the "token" of the
// configuration file that tvxctl reads and writes. Empty, without an error,
// when nobody is logged in.
base::Result<std::string> GetCurrentTarvexToken();

using JsonObject = std::map<std::string, base::json::Value>;

struct ActionPipelineSummary {
  static constexpr std::string_view kJsonTypeName = "tarvex.ActionPipelineSummary";
  std::string org_id;
  std::string id;
  std::string description;
  std::string created_at;
  std::string type;
};

struct ActionPipeline {
  static constexpr std::string_view kJsonTypeName = "tarvex.ActionPipeline";
  std::string org_id;
  std::string id;
  std::string description;
  std::string created_at;
  std::string type;
  std::string pipeline_id;
  std::string pipeline_version;
  std::optional<JsonObject> inputs;
  // A JSON Schema of the inputs.
  std::optional<JsonObject> inputs_jsonschema;
};

struct CallActionPipelineRequestBody {
  std::optional<JsonObject> inputs;
};

struct CallActionPipelineResult {
  static constexpr std::string_view kJsonTypeName = "tarvex.CallActionPipelineResult";
  std::optional<JsonObject> outputs;
};

struct QueryAiDocsResponseJSON200 {
  static constexpr std::string_view kJsonTypeName = "tarvex.QueryAiDocsResponseJSON200";
  std::string answer;
  bool is_uncertain = false;
};

void ReadJson(base::json::Decoder& d, const base::json::Value& v, ActionPipelineSummary& out);
void ReadJson(base::json::Decoder& d, const base::json::Value& v, ActionPipeline& out);
void ReadJson(base::json::Decoder& d, const base::json::Value& v, CallActionPipelineResult& out);
void ReadJson(base::json::Decoder& d, const base::json::Value& v, QueryAiDocsResponseJSON200& out);
void WriteJson(base::json::Writer& w, const CallActionPipelineRequestBody& v);
void WriteJson(base::json::Writer& w, const CallActionPipelineResult& v);

// The answer of a hand-written request: `JSON200` is decoded only for 200.
template <class T>
struct HandWrittenResponse {
  std::optional<base::http::Response> HTTPResponse;
  std::string Body;
  std::optional<T> JSON200;

  int StatusCode() const { return HTTPResponse ? HTTPResponse->status_code : 0; }
  std::string Status() const { return HTTPResponse ? HTTPResponse->Status() : std::string(); }
};

using ListActionPipelineSummariesResponse = HandWrittenResponse<std::vector<ActionPipelineSummary>>;
using GetActionPipelineResponse = HandWrittenResponse<ActionPipeline>;
using CallActionPipelineResponse = HandWrittenResponse<CallActionPipelineResult>;
using QueryAiDocsResponse = HandWrittenResponse<QueryAiDocsResponseJSON200>;

// What a request gives back: the answer as far as it was received, and the
// error when it failed (both may be set: a body that did not decode).
template <class R>
struct Returned {
  std::optional<R> response;
  std::optional<base::Error> error;
};

// How wrappers send: tests give a sender of their own or a shorter bound.
struct Transport {
  // The process-wide libcurl sender when null.
  std::shared_ptr<base::http::Doer> sender;
  std::chrono::milliseconds timeout = kCallTimeout;
};

// The generated operations are called on the wrapper itself; it holds nothing
// that changes after construction, so the tasks of one tool call share it.
class WrappedTarvexClientImpl : public apiclient::client::ClientWithResponses {
 public:
  WrappedTarvexClientImpl(std::shared_ptr<apiclient::client::Client> generated, std::string api_prefix,
                          std::shared_ptr<base::http::Doer> http_client,
                          apiclient::client::RequestEditorFn request_editor);

  Returned<ListActionPipelineSummariesResponse> ListActionPipelineSummaries(const Context& ctx,
                                                                            std::string_view org_id) const;
  Returned<GetActionPipelineResponse> GetActionPipeline(const Context& ctx, std::string_view org_id,
                                                        std::string_view pipeline_id) const;
  // No Idempotency-Key is sent for an empty key.
  Returned<CallActionPipelineResponse> CallActionPipeline(const Context& ctx, std::string_view org_id,
                                                          std::string_view pipeline_id,
                                                          std::string_view idempotency_key,
                                                          std::optional<JsonObject> inputs) const;
  Returned<QueryAiDocsResponse> QueryAiDocs(const Context& ctx, std::string_view query) const;

  const std::string& ApiPrefix() const { return api_prefix_; }

 private:
  template <class T>
  Returned<HandWrittenResponse<T>> Send(const Context& ctx, std::string method, const std::string& path,
                                        std::optional<std::string> body,
                                        std::string_view idempotency_key) const;

  std::string api_prefix_;
  std::shared_ptr<base::http::Doer> http_client_;
  apiclient::client::RequestEditorFn request_editor_;
};

// A fresh wrapper with the token as it stands now; fails with kNotLoggedIn
// when there is none, before anything is sent.
base::Result<std::shared_ptr<WrappedTarvexClientImpl>> NewTarvexClientWithCurrentToken(
    const Ctx& ctx, const Transport& transport = {});

// The context that the requests of a tool call carry: they stop with it.
Context CallContext(const Ctx& ctx);

}  // namespace veldra::tarvex
