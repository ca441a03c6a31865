// generated from api/*.yaml; do not edit
#include "apiclient/client/unimplemented.hpp"

#include "apiclient/client/base.hpp"
#include "apiclient/client/shop.hpp"

namespace apiclient::client {

base::Result<base::http::Response> UnimplementedClient::ListItems(const Context&, std::string_view, const ListItemsParams*, const Editors&) {
  return base::Fail(NotImplemented("ListItems"));
}

base::Result<base::http::Response> UnimplementedClient::PutItem(const Context&, std::string_view, const Uuid&, const Item&, const Editors&) {
  return base::Fail(NotImplemented("PutItem"));
}

base::Result<base::http::Response> UnimplementedClient::PutItemWithBody(const Context&, std::string_view, const Uuid&, std::string_view, base::http::Body, const Editors&) {
  return base::Fail(NotImplemented("PutItemWithBody"));
}

base::Result<base::http::Response> UnimplementedClient::SetOpen(const Context&, std::string_view, bool, const Editors&) {
  return base::Fail(NotImplemented("SetOpen"));
}

base::Result<base::http::Response> UnimplementedClient::SetOpenWithBody(const Context&, std::string_view, std::string_view, base::http::Body, const Editors&) {
  return base::Fail(NotImplemented("SetOpenWithBody"));
}

base::Result<base::http::Response> UnimplementedClient::Thing(const Context&, const std::optional<std::vector<::apiclient::client::Thing>>&, const Editors&) {
  return base::Fail(NotImplemented("Thing"));
}

base::Result<base::http::Response> UnimplementedClient::ThingWithBody(const Context&, std::string_view, base::http::Body, const Editors&) {
  return base::Fail(NotImplemented("ThingWithBody"));
}

base::Result<base::http::Response> UnimplementedClient::UploadWithBody(const Context&, std::string_view, int64_t, std::string_view, base::http::Body, const Editors&) {
  return base::Fail(NotImplemented("UploadWithBody"));
}

base::Result<ListItemsResponse> UnimplementedClientWithResponses::ListItemsWithResponse(const Context&, std::string_view, const ListItemsParams*, const Editors&) {
  return base::Fail(NotImplemented("ListItemsWithResponse"));
}

base::Result<PutItemResponse> UnimplementedClientWithResponses::PutItemWithBodyWithResponse(const Context&, std::string_view, const Uuid&, std::string_view, base::http::Body, const Editors&) {
  return base::Fail(NotImplemented("PutItemWithBodyWithResponse"));
}

base::Result<PutItemResponse> UnimplementedClientWithResponses::PutItemWithResponse(const Context&, std::string_view, const Uuid&, const Item&, const Editors&) {
  return base::Fail(NotImplemented("PutItemWithResponse"));
}

base::Result<SetOpenResponse> UnimplementedClientWithResponses::SetOpenWithBodyWithResponse(const Context&, std::string_view, std::string_view, base::http::Body, const Editors&) {
  return base::Fail(NotImplemented("SetOpenWithBodyWithResponse"));
}

base::Result<SetOpenResponse> UnimplementedClientWithResponses::SetOpenWithResponse(const Context&, std::string_view, bool, const Editors&) {
  return base::Fail(NotImplemented("SetOpenWithResponse"));
}

base::Result<ThingResponse> UnimplementedClientWithResponses::ThingWithBodyWithResponse(const Context&, std::string_view, base::http::Body, const Editors&) {
  return base::Fail(NotImplemented("ThingWithBodyWithResponse"));
}

base::Result<ThingResponse> UnimplementedClientWithResponses::ThingWithResponse(const Context&, const std::optional<std::vector<::apiclient::client::Thing>>&, const Editors&) {
  return base::Fail(NotImplemented("ThingWithResponse"));
}

base::Result<UploadResponse> UnimplementedClientWithResponses::UploadWithBodyWithResponse(const Context&, std::string_view, int64_t, std::string_view, base::http::Body, const Editors&) {
  return base::Fail(NotImplemented("UploadWithBodyWithResponse"));
}

}  // namespace apiclient::client
