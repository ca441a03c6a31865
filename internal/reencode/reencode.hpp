// Converting a value into another type by way of its JSON form.
#pragma once

#include <string>

#include "base/errors/errors.hpp"
#include "base/json/decode.hpp"
#include "base/json/writer.hpp"

namespace tvx::reencode {

// Writes `source` as JSON and reads that into `target`; keys the target does
// not know are ignored. The encoder's or decoder's error comes back unchanged.
template <class S, class T>
base::Status As(const S& source, T& target) {
  ASSIGN_OR_RETURN(std::string json, base::json::Marshal(source));
  return base::json::Unmarshal(json, target);
}

}  // namespace tvx::reencode
