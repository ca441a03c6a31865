// generated from fixture/shop.yaml; do not edit
#include "apiclient/client/shop.hpp"

#include "apiclient/client/client.hpp"
#include "apiclient/client/runtime.hpp"

namespace apiclient::client {

using namespace rt;  // NOLINT: the runtime that every definition below calls

base::Result<base::http::Request> NewListItemsRequest(std::string_view server, std::string_view shopId, const ListItemsParams* params) {
  RequestBuilder b("GET", server);
  b.Literal("/shops/").Segment(shopId).Literal("/items");
  if (params) {
    b.Query("per_page", params->PerPage);
    b.Query("sold", params->Sold);
    b.Query("after", params->After);
    b.Query("tag", params->Tag);
    b.DeepObject("match", params->Match);
    b.Header("If-Match", params->IfMatch);
  }
  return b.Build();
}

namespace {
base::Status ReadListItemsResponse(const Answer& a, ListItemsResponse& out) {
  if (a.Json(200)) return a.Decode(out.JSON200);
  if (a.Json(404)) return a.Decode(out.JSON404);
  if (a.Yaml(200)) return a.DecodeYaml(out.YAML200);
  return base::Ok();
}
}  // namespace

base::Result<ListItemsResponse> ParseListItemsResponse(base::http::Response rsp) {
  return ParseAnswer<ListItemsResponse>(std::move(rsp), &ReadListItemsResponse);
}

base::Result<base::http::Response> Client::ListItems(const Context& ctx, std::string_view shopId, const ListItemsParams* params, const Editors& editors) {
  return Send(ctx, NewListItemsRequest(Server, shopId, params), editors);
}

base::Result<ListItemsResponse> ClientWithResponses::ListItemsWithResponse(const Context& ctx, std::string_view shopId, const ListItemsParams* params, const Editors& editors) {
  return Parsed(client_->ListItems(ctx, shopId, params, editors), &ReadListItemsResponse);
}

base::Result<base::http::Request> NewPutItemRequest(std::string_view server, std::string_view shopId, const Uuid& itemId, const Item& body) {
  ASSIGN_OR_RETURN(std::string encoded, EncodeBody(body));
  return NewPutItemRequestWithBody(server, shopId, itemId, "application/json", base::http::Body::FromBytes(std::move(encoded)));
}

base::Result<base::http::Request> NewPutItemRequestWithBody(std::string_view server, std::string_view shopId, const Uuid& itemId, std::string_view contentType, base::http::Body body) {
  RequestBuilder b("PUT", server);
  b.Literal("/shops/").Segment(shopId).Literal("/items/").Segment(itemId);
  b.Body(contentType, std::move(body));
  return b.Build();
}

namespace {
base::Status ReadPutItemResponse(const Answer& a, PutItemResponse& out) {
  if (a.Media(200, "application/json")) return a.Decode(out.JSON200);
  if (a.Media(200, "application/vnd.shelf+json")) return a.Decode(out.ApplicationvndShelfJSON200);
  if (a.Json(404)) return a.Decode(out.JSON404);
  return base::Ok();
}
}  // namespace

base::Result<PutItemResponse> ParsePutItemResponse(base::http::Response rsp) {
  return ParseAnswer<PutItemResponse>(std::move(rsp), &ReadPutItemResponse);
}

base::Result<base::http::Response> Client::PutItem(const Context& ctx, std::string_view shopId, const Uuid& itemId, const Item& body, const Editors& editors) {
  return Send(ctx, NewPutItemRequest(Server, shopId, itemId, body), editors);
}

base::Result<PutItemResponse> ClientWithResponses::PutItemWithResponse(const Context& ctx, std::string_view shopId, const Uuid& itemId, const Item& body, const Editors& editors) {
  return Parsed(client_->PutItem(ctx, shopId, itemId, body, editors), &ReadPutItemResponse);
}

base::Result<base::http::Response> Client::PutItemWithBody(const Context& ctx, std::string_view shopId, const Uuid& itemId, std::string_view contentType, base::http::Body body, const Editors& editors) {
  return Send(ctx, NewPutItemRequestWithBody(Server, shopId, itemId, contentType, std::move(body)), editors);
}

base::Result<PutItemResponse> ClientWithResponses::PutItemWithBodyWithResponse(const Context& ctx, std::string_view shopId, const Uuid& itemId, std::string_view contentType, base::http::Body body, const Editors& editors) {
  return Parsed(client_->PutItemWithBody(ctx, shopId, itemId, contentType, std::move(body), editors), &ReadPutItemResponse);
}

base::Result<base::http::Request> NewUploadRequestWithBody(std::string_view server, std::string_view shopId, int64_t part, std::string_view contentType, base::http::Body body) {
  RequestBuilder b("POST", server);
  b.Literal("/shops/").Segment(shopId).Literal("/uploads/").Segment(part);
  b.Body(contentType, std::move(body));
  return b.Build();
}

namespace {
base::Status ReadUploadResponse(const Answer& a, UploadResponse& out) {
  if (a.Json(201)) return a.Decode(out.JSON201);
  return base::Ok();
}
}  // namespace

base::Result<UploadResponse> ParseUploadResponse(base::http::Response rsp) {
  return ParseAnswer<UploadResponse>(std::move(rsp), &ReadUploadResponse);
}

base::Result<base::http::Response> Client::UploadWithBody(const Context& ctx, std::string_view shopId, int64_t part, std::string_view contentType, base::http::Body body, const Editors& editors) {
  return Send(ctx, NewUploadRequestWithBody(Server, shopId, part, contentType, std::move(body)), editors);
}

base::Result<UploadResponse> ClientWithResponses::UploadWithBodyWithResponse(const Context& ctx, std::string_view shopId, int64_t part, std::string_view contentType, base::http::Body body, const Editors& editors) {
  return Parsed(client_->UploadWithBody(ctx, shopId, part, contentType, std::move(body), editors), &ReadUploadResponse);
}

base::Result<base::http::Request> NewSetOpenRequest(std::string_view server, std::string_view shopId, bool body) {
  ASSIGN_OR_RETURN(std::string encoded, EncodeBody(body));
  return NewSetOpenRequestWithBody(server, shopId, "application/json", base::http::Body::FromBytes(std::move(encoded)));
}

base::Result<base::http::Request> NewSetOpenRequestWithBody(std::string_view server, std::string_view shopId, std::string_view contentType, base::http::Body body) {
  RequestBuilder b("PUT", server);
  b.Literal("/shops/").Segment(shopId).Literal("/open");
  b.Body(contentType, std::move(body));
  return b.Build();
}

namespace {
base::Status ReadSetOpenResponse(const Answer& , SetOpenResponse& ) {
  return base::Ok();
}
}  // namespace

base::Result<SetOpenResponse> ParseSetOpenResponse(base::http::Response rsp) {
  return ParseAnswer<SetOpenResponse>(std::move(rsp), &ReadSetOpenResponse);
}

base::Result<base::http::Response> Client::SetOpen(const Context& ctx, std::string_view shopId, bool body, const Editors& editors) {
  return Send(ctx, NewSetOpenRequest(Server, shopId, body), editors);
}

base::Result<SetOpenResponse> ClientWithResponses::SetOpenWithResponse(const Context& ctx, std::string_view shopId, bool body, const Editors& editors) {
  return Parsed(client_->SetOpen(ctx, shopId, body, editors), &ReadSetOpenResponse);
}

base::Result<base::http::Response> Client::SetOpenWithBody(const Context& ctx, std::string_view shopId, std::string_view contentType, base::http::Body body, const Editors& editors) {
  return Send(ctx, NewSetOpenRequestWithBody(Server, shopId, contentType, std::move(body)), editors);
}

base::Result<SetOpenResponse> ClientWithResponses::SetOpenWithBodyWithResponse(const Context& ctx, std::string_view shopId, std::string_view contentType, base::http::Body body, const Editors& editors) {
  return Parsed(client_->SetOpenWithBody(ctx, shopId, contentType, std::move(body), editors), &ReadSetOpenResponse);
}

base::Result<base::http::Request> NewThingRequest(std::string_view server, const std::optional<std::vector<::apiclient::client::Thing>>& body) {
  ASSIGN_OR_RETURN(std::string encoded, EncodeBody(body));
  return NewThingRequestWithBody(server, "application/json", base::http::Body::FromBytes(std::move(encoded)));
}

base::Result<base::http::Request> NewThingRequestWithBody(std::string_view server, std::string_view contentType, base::http::Body body) {
  RequestBuilder b("POST", server);
  b.Literal("/things");
  b.Body(contentType, std::move(body));
  return b.Build();
}

namespace {
base::Status ReadThingResponse(const Answer& a, ThingResponse& out) {
  if (a.Json(204)) return a.Decode(out.JSON204);
  return base::Ok();
}
}  // namespace

base::Result<ThingResponse> ParseThingResponse(base::http::Response rsp) {
  return ParseAnswer<ThingResponse>(std::move(rsp), &ReadThingResponse);
}

base::Result<base::http::Response> Client::Thing(const Context& ctx, const std::optional<std::vector<::apiclient::client::Thing>>& body, const Editors& editors) {
  return Send(ctx, NewThingRequest(Server, body), editors);
}

base::Result<ThingResponse> ClientWithResponses::ThingWithResponse(const Context& ctx, const std::optional<std::vector<::apiclient::client::Thing>>& body, const Editors& editors) {
  return Parsed(client_->Thing(ctx, body, editors), &ReadThingResponse);
}

base::Result<base::http::Response> Client::ThingWithBody(const Context& ctx, std::string_view contentType, base::http::Body body, const Editors& editors) {
  return Send(ctx, NewThingRequestWithBody(Server, contentType, std::move(body)), editors);
}

base::Result<ThingResponse> ClientWithResponses::ThingWithBodyWithResponse(const Context& ctx, std::string_view contentType, base::http::Body body, const Editors& editors) {
  return Parsed(client_->ThingWithBody(ctx, contentType, std::move(body), editors), &ReadThingResponse);
}

}  // namespace apiclient::client
