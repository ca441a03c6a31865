// generated from fixture/shop.yaml; do not edit
#pragma once

#include "apiclient/client/forward.hpp"
#include "apiclient/client/base.hpp"

namespace apiclient::client {

struct Box {
  static constexpr std::string_view kJsonTypeName = "client.Box";

  int64_t Size = 0;

  friend bool operator==(const Box&, const Box&) = default;
};
void WriteJson(base::json::Writer& w, const Box& v);
void ReadJson(base::json::Decoder& d, const base::json::Value& x, Box& out);
void ReadJson(base::json::TextDecoder& d, base::json::Node x, Box& out);

struct Item {
  static constexpr std::string_view kJsonTypeName = "client.Item";

  std::string Id;
  int64_t Count = 0;
  std::optional<double> Price;
  base::timefmt::Time CreatedAt;
  std::optional<base::timefmt::Time> SoldAt;
  std::optional<base::timefmt::Time> SeenAt;
  ::apiclient::client::Colour Colour;
  std::optional<::apiclient::client::Labels> Labels;
  std::optional<std::vector<std::string>> Tags;
  std::optional<AnyValue> Extra;
  std::optional<std::optional<std::map<std::string, AnyValue>>> Notes;
  std::optional<::apiclient::client::Box> Box;
  std::string KindOf;

  friend bool operator==(const Item&, const Item&) = default;
};
void WriteJson(base::json::Writer& w, const Item& v);
void ReadJson(base::json::Decoder& d, const base::json::Value& x, Item& out);
void ReadJson(base::json::TextDecoder& d, base::json::Node x, Item& out);

struct Shelf {
  static constexpr std::string_view kJsonTypeName = "client.Shelf";

  std::string Name;
  std::optional<::apiclient::client::Box> Top;
  // Every other key of the object, held by key.
  std::optional<std::map<std::string, ::apiclient::client::Box>> AdditionalProperties;

  // The value kept under `name`, and whether there is one.
  std::pair<::apiclient::client::Box, bool> Get(std::string_view name) const;
  // Keeps `value` under `name`, replacing an earlier one.
  void Set(std::string name, ::apiclient::client::Box value);
  base::Result<std::string> MarshalJSON() const;
  base::Status UnmarshalJSON(std::string_view data);

  friend bool operator==(const Shelf&, const Shelf&) = default;
};
void WriteJson(base::json::Writer& w, const Shelf& v);
void ReadJson(base::json::Decoder& d, const base::json::Value& x, Shelf& out);

// One of Item, Box, told apart by "kind"; the whole object is kept as JSON.
class Thing {
 public:
  static constexpr std::string_view kJsonTypeName = "client.Thing";

  std::string Kind;
  std::string Id;

  base::Result<Item> AsItem() const;
  base::Status FromItem(const Item& v);
  base::Status MergeItem(const Item& v);
  base::Result<Box> AsBox() const;
  base::Status FromBox(const Box& v);
  base::Status MergeBox(const Box& v);
  // The discriminator as the kept JSON holds it.
  base::Result<std::string> Discriminator() const;
  base::Result<std::variant<Item, Box>> ValueByDiscriminator() const;
  base::Result<std::string> MarshalJSON() const;
  base::Status UnmarshalJSON(std::string_view data);

  friend bool operator==(const Thing&, const Thing&) = default;
  friend void ReadJson(base::json::Decoder& d, const base::json::Value& x, Thing& out);

 private:
  std::optional<std::string> union_;
};
void WriteJson(base::json::Writer& w, const Thing& v);

struct ListItemsParams {
  std::optional<int64_t> PerPage;
  std::optional<bool> Sold;
  std::optional<base::timefmt::Time> After;
  std::optional<std::vector<std::string>> Tag;
  std::optional<::apiclient::client::Labels> Match;
  std::optional<std::string> IfMatch;
};

struct ListItemsResponse {
  std::string Body;
  std::optional<base::http::Response> HTTPResponse;
  std::optional<std::vector<Item>> JSON200;
  std::optional<std::vector<Item>> YAML200;
  std::optional<Problem> JSON404;

  std::string Status() const { return StatusOf(HTTPResponse); }
  int StatusCode() const { return StatusCodeOf(HTTPResponse); }
};
base::Result<base::http::Request> NewListItemsRequest(std::string_view server, std::string_view shopId, const ListItemsParams* params);
base::Result<ListItemsResponse> ParseListItemsResponse(base::http::Response rsp);

struct PutItemResponse {
  std::string Body;
  std::optional<base::http::Response> HTTPResponse;
  std::optional<Item> JSON200;
  std::optional<Shelf> ApplicationvndShelfJSON200;
  std::optional<std::string> JSON404;

  std::string Status() const { return StatusOf(HTTPResponse); }
  int StatusCode() const { return StatusCodeOf(HTTPResponse); }
};
base::Result<base::http::Request> NewPutItemRequest(std::string_view server, std::string_view shopId, const Uuid& itemId, const Item& body);
base::Result<base::http::Request> NewPutItemRequestWithBody(std::string_view server, std::string_view shopId, const Uuid& itemId, std::string_view contentType, base::http::Body body);
base::Result<PutItemResponse> ParsePutItemResponse(base::http::Response rsp);

struct UploadResponse {
  std::string Body;
  std::optional<base::http::Response> HTTPResponse;
  std::optional<InlineOneOf> JSON201;

  std::string Status() const { return StatusOf(HTTPResponse); }
  int StatusCode() const { return StatusCodeOf(HTTPResponse); }
};
base::Result<base::http::Request> NewUploadRequestWithBody(std::string_view server, std::string_view shopId, int64_t part, std::string_view contentType, base::http::Body body);
base::Result<UploadResponse> ParseUploadResponse(base::http::Response rsp);

struct SetOpenResponse {
  std::string Body;
  std::optional<base::http::Response> HTTPResponse;

  std::string Status() const { return StatusOf(HTTPResponse); }
  int StatusCode() const { return StatusCodeOf(HTTPResponse); }
};
base::Result<base::http::Request> NewSetOpenRequest(std::string_view server, std::string_view shopId, bool body);
base::Result<base::http::Request> NewSetOpenRequestWithBody(std::string_view server, std::string_view shopId, std::string_view contentType, base::http::Body body);
base::Result<SetOpenResponse> ParseSetOpenResponse(base::http::Response rsp);

struct ThingResponse {
  std::string Body;
  std::optional<base::http::Response> HTTPResponse;
  std::optional<::apiclient::client::Thing> JSON204;

  std::string Status() const { return StatusOf(HTTPResponse); }
  int StatusCode() const { return StatusCodeOf(HTTPResponse); }
};
base::Result<base::http::Request> NewThingRequest(std::string_view server, const std::optional<std::vector<::apiclient::client::Thing>>& body);
base::Result<base::http::Request> NewThingRequestWithBody(std::string_view server, std::string_view contentType, base::http::Body body);
base::Result<ThingResponse> ParseThingResponse(base::http::Response rsp);

}  // namespace apiclient::client
