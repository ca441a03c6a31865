// generated from api/*.yaml; do not edit
// Declarations of every model, parameter record and typed answer, so that
// the interface header can name them without defining them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "apiclient/client/types.hpp"

namespace apiclient::client {

struct Problem;
using Colour = std::string;
struct Item;
struct Box;
struct Shelf;
class Thing;
using Labels = std::map<std::string, std::string>;

struct ListItemsParams;
struct ListItemsResponse;
struct PutItemResponse;
struct UploadResponse;
struct SetOpenResponse;
struct ThingResponse;

}  // namespace apiclient::client
