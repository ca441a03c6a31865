// Everything of the JSON layer, with the complete value type.
#pragma once

#include <nlohmann/json.hpp>

#include "base/json/decode.hpp"
#include "base/json/parse.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
