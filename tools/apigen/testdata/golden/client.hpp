// generated from api/*.yaml; do not edit
// The two interfaces through which callers reach every operation, and the
// generated client that implements them.
#pragma once

#include <memory>

#include "apiclient/client/client_core.hpp"
#include "apiclient/client/forward.hpp"

namespace apiclient::client {

// Sends each operation and returns the HTTP response, or the error of
// building, editing or sending the request.
class ClientInterface {
 public:
  virtual ~ClientInterface() = default;

  virtual base::Result<base::http::Response> ListItems(const Context& ctx, std::string_view shopId, const ListItemsParams* params, const Editors& editors = {}) = 0;
  virtual base::Result<base::http::Response> PutItem(const Context& ctx, std::string_view shopId, const Uuid& itemId, const Item& body, const Editors& editors = {}) = 0;
  virtual base::Result<base::http::Response> PutItemWithBody(const Context& ctx, std::string_view shopId, const Uuid& itemId, std::string_view contentType, base::http::Body body, const Editors& editors = {}) = 0;
  virtual base::Result<base::http::Response> SetOpen(const Context& ctx, std::string_view shopId, bool body, const Editors& editors = {}) = 0;
  virtual base::Result<base::http::Response> SetOpenWithBody(const Context& ctx, std::string_view shopId, std::string_view contentType, base::http::Body body, const Editors& editors = {}) = 0;
  virtual base::Result<base::http::Response> Thing(const Context& ctx, const std::optional<std::vector<::apiclient::client::Thing>>& body, const Editors& editors = {}) = 0;
  virtual base::Result<base::http::Response> ThingWithBody(const Context& ctx, std::string_view contentType, base::http::Body body, const Editors& editors = {}) = 0;
  virtual base::Result<base::http::Response> UploadWithBody(const Context& ctx, std::string_view shopId, int64_t part, std::string_view contentType, base::http::Body body, const Editors& editors = {}) = 0;
};

// Sends each operation and returns its typed answer; an HTTP error status is
// an answer, not an error.
class ClientWithResponsesInterface {
 public:
  virtual ~ClientWithResponsesInterface() = default;

  virtual base::Result<ListItemsResponse> ListItemsWithResponse(const Context& ctx, std::string_view shopId, const ListItemsParams* params, const Editors& editors = {}) = 0;
  virtual base::Result<PutItemResponse> PutItemWithBodyWithResponse(const Context& ctx, std::string_view shopId, const Uuid& itemId, std::string_view contentType, base::http::Body body, const Editors& editors = {}) = 0;
  virtual base::Result<PutItemResponse> PutItemWithResponse(const Context& ctx, std::string_view shopId, const Uuid& itemId, const Item& body, const Editors& editors = {}) = 0;
  virtual base::Result<SetOpenResponse> SetOpenWithBodyWithResponse(const Context& ctx, std::string_view shopId, std::string_view contentType, base::http::Body body, const Editors& editors = {}) = 0;
  virtual base::Result<SetOpenResponse> SetOpenWithResponse(const Context& ctx, std::string_view shopId, bool body, const Editors& editors = {}) = 0;
  virtual base::Result<ThingResponse> ThingWithBodyWithResponse(const Context& ctx, std::string_view contentType, base::http::Body body, const Editors& editors = {}) = 0;
  virtual base::Result<ThingResponse> ThingWithResponse(const Context& ctx, const std::optional<std::vector<::apiclient::client::Thing>>& body, const Editors& editors = {}) = 0;
  virtual base::Result<UploadResponse> UploadWithBodyWithResponse(const Context& ctx, std::string_view shopId, int64_t part, std::string_view contentType, base::http::Body body, const Editors& editors = {}) = 0;
};

// Builds each request from Server, runs the editors and hands it to the sender.
class Client : public ClientInterface, public ClientCore {
 public:
  base::Result<base::http::Response> ListItems(const Context& ctx, std::string_view shopId, const ListItemsParams* params, const Editors& editors = {}) override;
  base::Result<base::http::Response> PutItem(const Context& ctx, std::string_view shopId, const Uuid& itemId, const Item& body, const Editors& editors = {}) override;
  base::Result<base::http::Response> PutItemWithBody(const Context& ctx, std::string_view shopId, const Uuid& itemId, std::string_view contentType, base::http::Body body, const Editors& editors = {}) override;
  base::Result<base::http::Response> SetOpen(const Context& ctx, std::string_view shopId, bool body, const Editors& editors = {}) override;
  base::Result<base::http::Response> SetOpenWithBody(const Context& ctx, std::string_view shopId, std::string_view contentType, base::http::Body body, const Editors& editors = {}) override;
  base::Result<base::http::Response> Thing(const Context& ctx, const std::optional<std::vector<::apiclient::client::Thing>>& body, const Editors& editors = {}) override;
  base::Result<base::http::Response> ThingWithBody(const Context& ctx, std::string_view contentType, base::http::Body body, const Editors& editors = {}) override;
  base::Result<base::http::Response> UploadWithBody(const Context& ctx, std::string_view shopId, int64_t part, std::string_view contentType, base::http::Body body, const Editors& editors = {}) override;
};

// Sends through a ClientInterface and parses the answers.
class ClientWithResponses : public ClientWithResponsesInterface {
 public:
  explicit ClientWithResponses(std::shared_ptr<ClientInterface> client) : client_(std::move(client)) {}

  const std::shared_ptr<ClientInterface>& Inner() const { return client_; }

  base::Result<ListItemsResponse> ListItemsWithResponse(const Context& ctx, std::string_view shopId, const ListItemsParams* params, const Editors& editors = {}) override;
  base::Result<PutItemResponse> PutItemWithBodyWithResponse(const Context& ctx, std::string_view shopId, const Uuid& itemId, std::string_view contentType, base::http::Body body, const Editors& editors = {}) override;
  base::Result<PutItemResponse> PutItemWithResponse(const Context& ctx, std::string_view shopId, const Uuid& itemId, const Item& body, const Editors& editors = {}) override;
  base::Result<SetOpenResponse> SetOpenWithBodyWithResponse(const Context& ctx, std::string_view shopId, std::string_view contentType, base::http::Body body, const Editors& editors = {}) override;
  base::Result<SetOpenResponse> SetOpenWithResponse(const Context& ctx, std::string_view shopId, bool body, const Editors& editors = {}) override;
  base::Result<ThingResponse> ThingWithBodyWithResponse(const Context& ctx, std::string_view contentType, base::http::Body body, const Editors& editors = {}) override;
  base::Result<ThingResponse> ThingWithResponse(const Context& ctx, const std::optional<std::vector<::apiclient::client::Thing>>& body, const Editors& editors = {}) override;
  base::Result<UploadResponse> UploadWithBodyWithResponse(const Context& ctx, std::string_view shopId, int64_t part, std::string_view contentType, base::http::Body body, const Editors& editors = {}) override;

 private:
  std::shared_ptr<ClientInterface> client_;
};

}  // namespace apiclient::client
