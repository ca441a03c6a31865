// veldra: a Model Context Protocol server for the Ombrix service.
#include <cstdio>

int main() {
  std::printf(
      "veldra serves the Ombrix service to an AI assistant over the Model Context Protocol.\n\n"
      "Usage:\n  veldra [command]\n");
  return 0;
}
