// tvxctl: the command-line client of the Ombrix service.
#include <cstdio>
#include <cstring>

#include "build_info.hpp"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "version") == 0) {
    std::printf("tvxctl version %s\n", build_info::kVersion);
    return 0;
  }
  std::printf(
      "tvxctl controls the Ombrix service.\n\n"
      "Usage:\n  tvxctl [command]\n\n"
      "Available Commands:\n  version     Print the version\n");
  return 0;
}
