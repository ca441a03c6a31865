/*
 * Finds the stored token, builds a client around it and sends the requests that the generated
 * library does not offer. The factory gives the generated client and the wrapper the same base
 * address, time-bounded sender and header editor, so both kinds of call behave alike. Each
 * hand-written operation only prepares a path and a body; Send does the rest, from the address
 * check to decoding the answer. Errors travel beside whatever part of the answer arrived.
 */
#include "internal/clients/tarvex/client.hpp"

#include <cstdlib>
#include <utility>

#include "apiclient/apiclient.hpp"
#include "apiclient/client/construct.hpp"
#include "base/format/format.hpp"
#include "base/http/check.hpp"
#include "base/http/curl_doer.hpp"
#include "base/json/json.hpp"
#include "base/url/escape.hpp"
#include "base/url/url.hpp"
#include "internal/config/config.hpp"
#include "internal/config/file.hpp"
#include "internal/logging/version.hpp"

namespace veldra::tarvex {
namespace {

using base::json::Decoder;
using base::json::Value;

// Every request of a call gives up after the bound, whatever its own limit.
class BoundedDoer final : public base::http::Doer {
 public:
  BoundedDoer(std::shared_ptr<base::http::Doer> inner, std::chrono::milliseconds bound)
      : inner_(std::move(inner)), bound_(bound) {}

  base::Result<base::http::Response> Do(base::http::Request& request) override {
    // With a bound of 60 s, a request without a limit or with one of 90 s gets 60 s, and one of 10
    // s keeps its 10 s.
    if (!request.timeout || *request.timeout > bound_) request.timeout = bound_;
    return inner_->Do(request);
  }

 private:
  std::shared_ptr<base::http::Doer> inner_;
  std::chrono::milliseconds bound_;
};

// One sender for every call of the process, so that connections are reused.
const std::shared_ptr<base::http::Doer>& SharedHttpClient() {
  // The pointer is never deleted, so the sender is still valid for code that runs during program
  // exit. The static is initialised once even if several threads arrive together.
  static const auto* client = new std::shared_ptr<base::http::Doer>(std::make_shared<base::http::CurlDoer>());
  return *client;
}

std::string EnvOrEmpty(const char* name) {
  // getenv gives null for an unset variable, which must not reach std::string; callers see unset
  // and empty as the same.
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string DefaultBaseUrl() {
  // Paths are appended with their own leading slash, so the address must end without one.
  std::string url(apiclient::kDefaultURL);
  while (url.ends_with('/')) url.pop_back();
  return url;
}

// The organization's path format filled with escaped IDs, so that no ID can
// add or change a segment.
std::string OrgPath(std::string_view org_id, std::string_view rest = {}) {
  // An org ID "a/b" becomes the single segment "a%2Fb". `rest` is appended as it is, so callers
  // must escape any ID they put into it.
  return "/orgs/" + base::url::EscapePathSegment(org_id) + "/action-pipelines" + std::string(rest);
}

struct RequestBody {
  std::string query;
};

void WriteJson(base::json::Writer& w, const RequestBody& v) {
  w.BeginObject();
  w.Field("query", v.query);
  w.EndObject();
}

}  // namespace

void ReadJson(Decoder& d, const Value& v, ActionPipelineSummary& out) {
  static constexpr std::string_view kKeys[] = {"org_id", "id", "description", "created_at", "type"};
  d.ReadObject(v, ActionPipelineSummary::kJsonTypeName, kKeys, [&](size_t field, const Value& x) {
    // `field` is the index of the matched key in kKeys, so this array must keep the same order as
    // the keys.
    std::string* fields[] = {&out.org_id, &out.id, &out.description, &out.created_at, &out.type};
    d.Read(x, *fields[field]);
  });
}

void ReadJson(Decoder& d, const Value& v, ActionPipeline& out) {
  static constexpr std::string_view kKeys[] = {"org_id",           "id",     "description",
                                               "created_at",       "type",   "pipeline_id",
                                               "pipeline_version", "inputs", "inputs_jsonschema"};
  d.ReadObject(v, ActionPipeline::kJsonTypeName, kKeys, [&](size_t field, const Value& x) {
    // These seven targets match keys 0 to 6; index 7 is "inputs" and 8 falls to the last branch. A
    // new text key placed among the first ones shifts the 7 tested below.
    std::string* texts[] = {&out.org_id, &out.id,          &out.description,     &out.created_at,
                            &out.type,   &out.pipeline_id, &out.pipeline_version};
    if (field < std::size(texts)) {
      d.Read(x, *texts[field]);
    } else if (field == 7) {
      d.Read(x, out.inputs);
    } else {
      d.Read(x, out.inputs_jsonschema);
    }
  });
}

void ReadJson(Decoder& d, const Value& v, CallActionPipelineResult& out) {
  static constexpr std::string_view kKeys[] = {"outputs"};
  d.ReadObject(v, CallActionPipelineResult::kJsonTypeName, kKeys,
               [&](size_t, const Value& x) { d.Read(x, out.outputs); });
}

void ReadJson(Decoder& d, const Value& v, QueryAiDocsResponseJSON200& out) {
  static constexpr std::string_view kKeys[] = {"answer", "is_uncertain"};
  d.ReadObject(v, QueryAiDocsResponseJSON200::kJsonTypeName, kKeys, [&](size_t field, const Value& x) {
    if (field == 0) {
      d.Read(x, out.answer);
    } else {
      d.Read(x, out.is_uncertain);
    }
  });
}

void WriteJson(base::json::Writer& w, const CallActionPipelineRequestBody& v) {
  w.BeginObject();
  w.Field("inputs", v.inputs);
  w.EndObject();
}

void WriteJson(base::json::Writer& w, const CallActionPipelineResult& v) {
  w.BeginObject();
  w.Field("outputs", v.outputs);
  w.EndObject();
}

base::Result<std::string> GetCurrentTarvexToken() {
  // Checked before the home directory is looked up, so a token from the environment works even
  // where no home can be found.
  if (std::string token = EnvOrEmpty("TARVEX_TOKEN"); !token.empty()) return token;
  base::Result<std::string> home = tvx::config::HomeDir();
  if (!home) return base::Fail(base::Errorf("failed to identify the users home directory: %w", home.error()));
  const std::string path = tvx::config::DefaultFilePath(*home);
  if (path.empty()) return std::string();
  base::Result<tvx::config::Config> values = tvx::config::ReadFileValues(path);
  if (!values) {
    // A missing file means that nobody has logged in yet, which is an empty token and not an
    // error. A file that exists but cannot be read or parsed is reported.
    if (base::As<tvx::config::FileNotFound>(values.error())) return std::string();
    if (base::As<tvx::config::ParseFailure>(values.error())) {
      return base::Fail(base::Errorf("failed to unmarshal the tvxctl file: %w", values.error()));
    }
    return base::Fail(base::Errorf("failed to read the tvxctl file: %w", values.error()));
  }
  return values->Token;
}

WrappedTarvexClientImpl::WrappedTarvexClientImpl(std::shared_ptr<apiclient::client::Client> generated,
                                                 std::string api_prefix,
                                                 std::shared_ptr<base::http::Doer> http_client,
                                                 apiclient::client::RequestEditorFn request_editor)
    : apiclient::client::ClientWithResponses(std::move(generated)),
      api_prefix_(std::move(api_prefix)),
      http_client_(std::move(http_client)),
      request_editor_(std::move(request_editor)) {}

// The common path of the hand-written requests. A bad address or a failed send gives an error
// without a response; a refusal by the editor or the request check gives an empty response beside
// the error, with status code 0; a body that does not decode comes back with the real answer. A
// status other than 200 is no error here, so callers must look at StatusCode() themselves.
template <class T>
Returned<HandWrittenResponse<T>> WrappedTarvexClientImpl::Send(const Context& ctx, std::string method,
                                                               const std::string& path,
                                                               std::optional<std::string> body,
                                                               std::string_view idempotency_key) const {
  using R = HandWrittenResponse<T>;
  auto failed = [](base::Error err, std::optional<R> rsp = std::nullopt) {
    return Returned<R>{.response = std::move(rsp), .error = std::move(err)};
  };
  // A prefix given with a final "/" must not double the slash in front of the path.
  std::string_view prefix = api_prefix_;
  while (prefix.ends_with('/')) prefix.remove_suffix(1);
  base::http::Request req;
  req.method = std::move(method);
  req.url = std::string(prefix) + path;
  req.context = ctx;
  if (body) req.body = base::http::Body::FromBytes(std::move(*body));
  // The parsed form is not used further; parsing only rejects a bad address before the headers are
  // added and anything is sent.
  if (base::Result<base::url::Url> parsed = base::url::Parse(req.url); !parsed) {
    // As the service cannot be reached at such an address, this counts as a
    // network failure.
    return failed(base::Error::OfKind(base::http::TransportError{},
                                      base::Sprintf("%s %q: %s", req.method, req.url, parsed.error())));
  }
  if (!idempotency_key.empty()) req.headers.Add("Idempotency-Key", std::string(idempotency_key));
  if (base::Status edited = request_editor_(ctx, req); !edited) return failed(edited.error(), R{});
  // Runs after the editor so that the headers it has set, the token's included, are checked too.
  if (base::Status clean = base::http::CheckRequest(req); !clean) return failed(clean.error(), R{});
  base::Result<base::http::Response> sent = http_client_->Do(req);
  if (!sent) return failed(sent.error());
  R rsp;
  // Copied before the next line moves the answer away; in the other order the body would be read
  // from a moved-from object.
  rsp.Body = sent->body;
  rsp.HTTPResponse = std::move(*sent);
  // StatusCode() reads HTTPResponse, which therefore has to be set first.
  if (rsp.StatusCode() == 200) {
    // JSON null leaves the result absent, as a body that was not decoded.
    if (base::Status st = base::json::Unmarshal(rsp.Body, rsp.JSON200); !st) {
      // Drops whatever was filled in before decoding failed, so callers never see a half-read
      // result.
      rsp.JSON200.reset();
      return failed(st.error(), std::move(rsp));
    }
  }
  return Returned<R>{.response = std::move(rsp), .error = std::nullopt};
}

Returned<ListActionPipelineSummariesResponse> WrappedTarvexClientImpl::ListActionPipelineSummaries(
    const Context& ctx, std::string_view org_id) const {
  return Send<std::vector<ActionPipelineSummary>>(ctx, "GET", OrgPath(org_id), std::nullopt, {});
}

Returned<GetActionPipelineResponse> WrappedTarvexClientImpl::GetActionPipeline(
    const Context& ctx, std::string_view org_id, std::string_view pipeline_id) const {
  // The pipeline ID is escaped here because OrgPath escapes only the organization's.
  return Send<ActionPipeline>(ctx, "GET", OrgPath(org_id, "/" + base::url::EscapePathSegment(pipeline_id)),
                              std::nullopt, {});
}

Returned<CallActionPipelineResponse> WrappedTarvexClientImpl::CallActionPipeline(
    const Context& ctx, std::string_view org_id, std::string_view pipeline_id,
    std::string_view idempotency_key, std::optional<JsonObject> inputs) const {
  base::Result<std::string> body =
      base::json::Marshal(CallActionPipelineRequestBody{.inputs = std::move(inputs)});
  // Nothing has been sent at this point; the empty response reports status code 0.
  if (!body) return {.response = CallActionPipelineResponse{}, .error = body.error()};
  // Organization "o" and pipeline "p" give "/orgs/o/action-pipelines/p/calls". This is the one
  // operation that passes an idempotency key on to Send.
  return Send<CallActionPipelineResult>(
      ctx, "POST", OrgPath(org_id, "/" + base::url::EscapePathSegment(pipeline_id) + "/calls"),
      std::move(*body), idempotency_key);
}

Returned<QueryAiDocsResponse> WrappedTarvexClientImpl::QueryAiDocs(const Context& ctx,
                                                                   std::string_view query) const {
  base::Result<std::string> body = base::json::Marshal(RequestBody{.query = std::string(query)});
  if (!body) return {.response = QueryAiDocsResponse{}, .error = body.error()};
  return Send<QueryAiDocsResponseJSON200>(ctx, "POST", "/experimental/query-ai-documentation",
                                          std::move(*body), {});
}

// Reads the token anew at each call, so a login made in the meantime takes effect with the next
// wrapper. The wrapper itself keeps the token it was built with.
base::Result<std::shared_ptr<WrappedTarvexClientImpl>> NewTarvexClientWithCurrentToken(
    const Ctx&, const Transport& transport) {
  ASSIGN_OR_RETURN(std::string token, GetCurrentTarvexToken());
  if (token.empty()) return base::Fail(base::NewError(std::string(kNotLoggedIn)));
  std::string base_url = EnvOrEmpty("TARVEX_API_PREFIX");
  if (base_url.empty()) base_url = DefaultBaseUrl();

  const logging::BuildIdentity& id = logging::ProgramIdentity();
  const std::string agent =
      base::Sprintf("app %s/%s; sdk tarvex-autogen/latest", logging::ModuleName(id), id.version);
  // Captures its strings by value, as it outlives this function inside both clients. Set is used
  // for both headers, so each holds one value.
  apiclient::client::RequestEditorFn editor = [bearer = "Bearer " + token, agent](const Context&,
                                                                                  base::http::Request& req) {
    req.headers.Set("Authorization", bearer);
    req.headers.Set("Tarvex-User-Agent", agent);
    return base::Ok();
  };
  // The bound is put around a caller's own sender as well as the shared one, and it covers the
  // generated operations too, as they get this same sender.
  auto http_client = std::make_shared<BoundedDoer>(transport.sender ? transport.sender : SharedHttpClient(),
                                                   transport.timeout);
  // The address, sender and editor are passed without a move here, because the wrapper below still
  // needs them; only that last use may move them.
  ASSIGN_OR_RETURN(std::shared_ptr<apiclient::client::Client> generated,
                   apiclient::client::NewClient(base_url, {apiclient::client::WithHTTPClient(http_client),
                                                           apiclient::client::WithRequestEditorFn(editor)}));
  return std::make_shared<WrappedTarvexClientImpl>(std::move(generated), std::move(base_url),
                                                   std::move(http_client), std::move(editor));
}

// No deadline is set: the time limit comes from BoundedDoer, and the stop token carries the
// cancellation of the tool call.
Context CallContext(const Ctx& ctx) { return Context{.stop = ctx.StopToken(), .deadline = std::nullopt}; }

}  // namespace veldra::tarvex
