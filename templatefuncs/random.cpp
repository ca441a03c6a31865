/*
 * Draws bounded random numbers from OpenSSL or from one shared Mersenne Twister generator. The
 * generator is not thread-safe, so both pseudo-random functions hold the mutex for their whole use
 * of it.
 */
#include "templatefuncs/random.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>
#include <stdexcept>

namespace templatefuncs {

namespace {

std::mutex& PseudoMutex() {
  static std::mutex mu;
  return mu;
}

// Call this with PseudoMutex held; the seed is taken once, on first use.
std::mt19937_64& Pseudo() {
  static std::mt19937_64 gen(
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  return gen;
}

}  // namespace

// The limit is a multiple of n. For n = 10, UINT64_MAX % 10 is 5, so the limit ends in 610 and the
// few values from there up are drawn again; otherwise low remainders would be favoured.
uint64_t SecureRandomBelow(uint64_t n) {
  // Rejection sampling keeps every value equally likely.
  uint64_t limit = UINT64_MAX - UINT64_MAX % n;
  for (;;) {
    uint64_t x = 0;
    // A failed source throws, so callers never receive a number built from the zeroed x.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&x), sizeof x) != 1) {
      throw std::runtime_error("crypto/rand: random source failed");
    }
    if (x < limit) return x % n;
  }
}

uint64_t PseudoRandomBelow(uint64_t n) {
  std::lock_guard<std::mutex> lock(PseudoMutex());
  // The distribution includes both ends, hence n - 1.
  return std::uniform_int_distribution<uint64_t>(0, n - 1)(Pseudo());
}

void PseudoRandomShuffle(std::vector<char32_t>& v) {
  std::lock_guard<std::mutex> lock(PseudoMutex());
  std::shuffle(v.begin(), v.end(), Pseudo());
}

}  // namespace templatefuncs
