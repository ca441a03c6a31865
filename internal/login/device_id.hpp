// The device ID under which the login registers this installation.
#pragma once

#include <random>
#include <string>

namespace tvx::login {

// 20 characters drawn uniformly from letters and digits.
std::string NewDeviceID(std::mt19937_64& rng);
std::string NewDeviceID();

}  // namespace tvx::login
