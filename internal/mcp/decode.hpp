// Reading the parameters of a request into its record, leniently: unknown
// keys are ignored, known keys match without regard to letter case, and null
// leaves a member empty (the JSON layer's typed reading).
#pragma once

#include "base/json/decode.hpp"
#include "internal/mcp/records.hpp"

namespace veldra::mcp {

void ReadJson(base::json::Decoder& d, const base::json::Value& v, Implementation& out);
void ReadJson(base::json::Decoder& d, const base::json::Value& v, InitializeRequest& out);
void ReadJson(base::json::Decoder& d, const base::json::Value& v, ListRequest& out);
void ReadJson(base::json::Decoder& d, const base::json::Value& v, CallToolRequest& out);
void ReadJson(base::json::Decoder& d, const base::json::Value& v, GetPromptRequest& out);
void ReadJson(base::json::Decoder& d, const base::json::Value& v, ReadResourceRequest& out);
void ReadJson(base::json::Decoder& d, const base::json::Value& v, SetLevelRequest& out);

}  // namespace veldra::mcp
