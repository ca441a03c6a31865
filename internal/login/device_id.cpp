/*
 * Draws device IDs one character at a time from 62 letters and digits, using either the caller's
 * generator or one seeded afresh for each call.
 */
#include "internal/login/device_id.hpp"

#include <string_view>

namespace tvx::login {

std::string NewDeviceID(std::mt19937_64& rng) {
  static constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Both bounds are inclusive, hence the minus one.
  std::uniform_int_distribution<size_t> pick(0, kLetters.size() - 1);
  std::string id;
  for (int i = 0; i < 20; ++i) id += kLetters[pick(rng)];
  return id;
}

std::string NewDeviceID() {
  std::random_device seed;
  // Two draws of 32 bits fill the upper and lower halves of the 64-bit seed.
  std::mt19937_64 rng((static_cast<uint64_t>(seed()) << 32) ^ seed());
  return NewDeviceID(rng);
}

}  // namespace tvx::login
