// Exact decimal arithmetic for the float functions: each float enters as
// its shortest decimal form, so 0.1 plus 0.2 is exactly 0.3.
#pragma once

#include <memory>
#include <string>

#include "base/errors/errors.hpp"

namespace templatefuncs {

class Decimal {
 public:
  // The shortest decimal that reads back as `f`; fails for not-a-number and infinities.
  static base::Result<Decimal> FromFloat(double f);
  Decimal Add(const Decimal& o) const;
  Decimal Sub(const Decimal& o) const;
  Decimal Mul(const Decimal& o) const;
  // The quotient rounded half away from zero to 16 decimal places.
  base::Result<Decimal> Div(const Decimal& o) const;
  // The nearest float.
  double ToFloat() const;
  std::string ToString() const;

  Decimal(const Decimal& o);
  Decimal& operator=(const Decimal& o);
  ~Decimal();

 private:
  Decimal();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace templatefuncs
