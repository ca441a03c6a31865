// generated from api/*.yaml; do not edit
// Stand-ins for tests: every method fails with "<method> is not implemented",
// so that a fake overrides only the operations that its test reaches.
#pragma once

#include "apiclient/client/client.hpp"

namespace apiclient::client {

class UnimplementedClient : public ClientInterface {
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

class UnimplementedClientWithResponses : public ClientWithResponsesInterface {
 public:
  base::Result<ListItemsResponse> ListItemsWithResponse(const Context& ctx, std::string_view shopId, const ListItemsParams* params, const Editors& editors = {}) override;
  base::Result<PutItemResponse> PutItemWithBodyWithResponse(const Context& ctx, std::string_view shopId, const Uuid& itemId, std::string_view contentType, base::http::Body body, const Editors& editors = {}) override;
  base::Result<PutItemResponse> PutItemWithResponse(const Context& ctx, std::string_view shopId, const Uuid& itemId, const Item& body, const Editors& editors = {}) override;
  base::Result<SetOpenResponse> SetOpenWithBodyWithResponse(const Context& ctx, std::string_view shopId, std::string_view contentType, base::http::Body body, const Editors& editors = {}) override;
  base::Result<SetOpenResponse> SetOpenWithResponse(const Context& ctx, std::string_view shopId, bool body, const Editors& editors = {}) override;
  base::Result<ThingResponse> ThingWithBodyWithResponse(const Context& ctx, std::string_view contentType, base::http::Body body, const Editors& editors = {}) override;
  base::Result<ThingResponse> ThingWithResponse(const Context& ctx, const std::optional<std::vector<::apiclient::client::Thing>>& body, const Editors& editors = {}) override;
  base::Result<UploadResponse> UploadWithBodyWithResponse(const Context& ctx, std::string_view shopId, int64_t part, std::string_view contentType, base::http::Body body, const Editors& editors = {}) override;
};

}  // namespace apiclient::client
