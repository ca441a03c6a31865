// The process-wide random sources: a cryptographically secure one and a
// pseudo-random one seeded from the clock at start.
#pragma once

#include <cstdint>
#include <vector>

namespace templatefuncs {

// A uniform secure random number in [0, n); n must be positive.
uint64_t SecureRandomBelow(uint64_t n);
// A uniform pseudo-random number in [0, n); n must be positive.
uint64_t PseudoRandomBelow(uint64_t n);
void PseudoRandomShuffle(std::vector<char32_t>& v);

}  // namespace templatefuncs
