#include "internal/rest/errors.hpp"

namespace tvx::rest {

const base::Error& ErrTokenRequired() {
  static const base::Error* err = new base::Error("token is required");
  return *err;
}

}  // namespace tvx::rest
