/*
 * Decimal arithmetic on an OpenSSL big integer and a power of ten. Addition, subtraction and
 * multiplication are exact; division rounds to a fixed number of places. Operands are never
 * changed: each operation works on copies or writes to a fresh result. Errors in the input come
 * back as a Result, whereas a failed OpenSSL call throws bad_alloc.
 */
#include "templatefuncs/decimal.hpp"

#include <locale.h>
#include <openssl/bn.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <stdexcept>

#include "base/tmpl/limits.hpp"
#include "base/tmpl/strconv.hpp"

namespace templatefuncs {

namespace {

// Digits kept after the point by Div: 1 / 3 gives 0.3333333333333333.
constexpr int kDivisionPrecision = 16;

struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn NewBn() {
  BIGNUM* b = BN_new();
  if (!b) throw std::bad_alloc();
  return Bn(b);
}

BN_CTX* Ctx() {
  // A BN_CTX is scratch space that threads must not share, so each thread keeps its own and frees
  // it when it ends.
  thread_local std::unique_ptr<BN_CTX, void (*)(BN_CTX*)> ctx(BN_CTX_new(), BN_CTX_free);
  if (!ctx) throw std::bad_alloc();
  return ctx.get();
}

void Check(int ok) {
  if (!ok) throw std::bad_alloc();
}

// b * 10^n.
void ScaleUp(BIGNUM* b, int n) {
  if (n <= 0) return;
  // Checked before the power is computed, as that is where the memory goes. A byte holds fewer
  // than three decimal digits, so the sum is an upper bound for the digits of the product.
  base::tmpl::CheckCount(static_cast<uint64_t>(n) + static_cast<uint64_t>(BN_num_bytes(b)) * 3, 1);
  Bn ten = NewBn(), p = NewBn(), e = NewBn();
  Check(BN_set_word(ten.get(), 10));
  Check(BN_set_word(e.get(), static_cast<unsigned long>(n)));
  Check(BN_exp(p.get(), ten.get(), e.get(), Ctx()));
  Check(BN_mul(b, b, p.get(), Ctx()));
}

}  // namespace

// value * 10^exp.
struct Decimal::Impl {
  // 1.5 is held as 15 with exponent -1. Pairs are not normalised: 150 with -2 is the same number
  // but prints as "1.50".
  Bn value = NewBn();
  int exp = 0;
};

Decimal::Decimal() : impl_(std::make_unique<Impl>()) {}
Decimal::~Decimal() = default;
// Impl owns its integer through a unique_ptr, so a copy needs an integer of its own.
Decimal::Decimal(const Decimal& o) : impl_(std::make_unique<Impl>()) {
  Check(BN_copy(impl_->value.get(), o.impl_->value.get()) != nullptr);
  impl_->exp = o.impl_->exp;
}
Decimal& Decimal::operator=(const Decimal& o) {
  if (this != &o) {
    Check(BN_copy(impl_->value.get(), o.impl_->value.get()) != nullptr);
    impl_->exp = o.impl_->exp;
  }
  return *this;
}

base::Result<Decimal> Decimal::FromFloat(double f) {
  if (std::isnan(f)) return base::Fail(base::Error("Cannot create a Decimal from NaN"));
  if (std::isinf(f))
    return base::Fail(
        base::Error(f > 0 ? "Cannot create a Decimal from +Inf" : "Cannot create a Decimal from -Inf"));
  Decimal d;
  // Covers -0.0 too, which becomes a plain zero.
  if (f == 0) return d;
  char buf[64];
  // Gives the shortest digits that read back as the same double, so 0.1 becomes 1e-01 and not its
  // long binary expansion.
  auto res = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  size_t e = sci.find('e');
  std::string digits;
  bool neg = false;
  for (char c : sci.substr(0, e)) {
    if (c == '-') neg = true;
    if (c >= '0' && c <= '9') digits += c;
  }
  int exp10 = 0;
  // from_chars does not accept a leading plus sign, so it is stepped over.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp10);
  BIGNUM* v = d.impl_->value.get();
  // BN_dec2bn fills the integer that v already points to, so ownership stays with d.
  Check(BN_dec2bn(&v, digits.c_str()) != 0);
  if (neg) BN_set_negative(v, 1);
  // The digits are taken as a whole number, which moves the point. For -12.5 the text is
  // -1.25e+01: digits 125, exponent 1 - 3 + 1 = -1.
  d.impl_->exp = exp10 - static_cast<int>(digits.size()) + 1;
  return d;
}

namespace {
// Both values brought to the smaller exponent.
void Align(const BIGNUM* a, int ea, const BIGNUM* b, int eb, BIGNUM* ra, BIGNUM* rb, int& e) {
  Check(BN_copy(ra, a) != nullptr);
  Check(BN_copy(rb, b) != nullptr);
  // Going to the smaller exponent only ever multiplies, so nothing is lost. For 1.5 + 0.25, 15
  // with -1 becomes 150 with -2, and 150 + 25 gives 1.75.
  e = std::min(ea, eb);
  ScaleUp(ra, ea - e);
  ScaleUp(rb, eb - e);
}
}  // namespace

Decimal Decimal::Add(const Decimal& o) const {
  Decimal r;
  Bn a = NewBn(), b = NewBn();
  Align(impl_->value.get(), impl_->exp, o.impl_->value.get(), o.impl_->exp, a.get(), b.get(), r.impl_->exp);
  Check(BN_add(r.impl_->value.get(), a.get(), b.get()));
  return r;
}

Decimal Decimal::Sub(const Decimal& o) const {
  Decimal r;
  Bn a = NewBn(), b = NewBn();
  Align(impl_->value.get(), impl_->exp, o.impl_->value.get(), o.impl_->exp, a.get(), b.get(), r.impl_->exp);
  Check(BN_sub(r.impl_->value.get(), a.get(), b.get()));
  return r;
}

Decimal Decimal::Mul(const Decimal& o) const {
  Decimal r;
  Check(BN_mul(r.impl_->value.get(), impl_->value.get(), o.impl_->value.get(), Ctx()));
  r.impl_->exp = impl_->exp + o.impl_->exp;
  return r;
}

base::Result<Decimal> Decimal::Div(const Decimal& o) const {
  if (BN_is_zero(o.impl_->value.get())) return base::Fail(base::Error("decimal division by 0"));
  // q = trunc(this / o * 10^p) with exponent -p, then rounded half away from zero.
  Bn num = NewBn(), den = NewBn();
  Check(BN_copy(num.get(), impl_->value.get()) != nullptr);
  Check(BN_copy(den.get(), o.impl_->value.get()) != nullptr);
  // The power of ten that makes the integer quotient count units of 10^-16. When it is negative
  // the divisor is scaled instead, which keeps both sides whole.
  int shift = impl_->exp - o.impl_->exp + kDivisionPrecision;
  if (shift >= 0) {
    ScaleUp(num.get(), shift);
  } else {
    ScaleUp(den.get(), -shift);
  }
  Decimal r;
  Bn rem = NewBn();
  Check(BN_div(r.impl_->value.get(), rem.get(), num.get(), den.get(), Ctx()));
  r.impl_->exp = -kDivisionPrecision;
  // Round: compare 2*|rem| with |den|.
  BN_set_negative(rem.get(), 0);
  // Doubling the remainder avoids halving the divisor, which could be odd. For 2 / 3 the remainder
  // is 2, and 4 >= 3 rounds the last digit up to 7.
  Check(BN_lshift1(rem.get(), rem.get()));
  Bn absden = NewBn();
  Check(BN_copy(absden.get(), den.get()) != nullptr);
  BN_set_negative(absden.get(), 0);
  if (BN_cmp(rem.get(), absden.get()) >= 0) {
    // Taken from the operands because a quotient truncated to zero has lost its sign.
    bool negative = BN_is_negative(impl_->value.get()) != BN_is_negative(o.impl_->value.get());
    if (negative) {
      Check(BN_sub_word(r.impl_->value.get(), 1));
    } else {
      Check(BN_add_word(r.impl_->value.get(), 1));
    }
  }
  return r;
}

std::string Decimal::ToString() const {
  char* s = BN_bn2dec(impl_->value.get());
  if (!s) throw std::bad_alloc();
  std::string digits(s);
  // The string was allocated by OpenSSL and must go back to it; the digits were copied first.
  OPENSSL_free(s);
  bool neg = !digits.empty() && digits[0] == '-';
  if (neg) digits.erase(0, 1);
  std::string out;
  if (impl_->exp >= 0) {
    // Zero is singled out so that it does not print as "000" with a positive exponent.
    out = digits == "0" ? "0" : digits + std::string(static_cast<size_t>(impl_->exp), '0');
  } else {
    size_t frac = static_cast<size_t>(-impl_->exp);
    // Pads so that at least one digit stands before the point: 5 with exponent -2 becomes "005"
    // and prints as "0.05".
    if (digits.size() <= frac) digits.insert(0, frac - digits.size() + 1, '0');
    out = digits.substr(0, digits.size() - frac) + "." + digits.substr(digits.size() - frac);
  }
  return neg ? "-" + out : out;
}

double Decimal::ToFloat() const {
  std::string s = ToString();
  // Pinned to the C locale, since strtod would expect a comma under some process locales. Created
  // once and kept for the life of the process.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(s.c_str(), nullptr, c_locale);
}

}  // namespace templatefuncs
