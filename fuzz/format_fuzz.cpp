// Formats with outside text (templates call printf with the user's format):
// any format and any arguments must give a text, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/format/format.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t cut = in.find('\0');
  std::string_view format = in.substr(0, cut);
  std::string_view rest = cut == std::string_view::npos ? std::string_view() : in.substr(cut + 1);
  std::vector<base::Arg> args;
  // Each byte of the rest picks an argument of one kind.
  for (size_t i = 0; i < rest.size() && args.size() < 16; ++i) {
    unsigned char c = static_cast<unsigned char>(rest[i]);
    switch (c % 8) {
      case 0:
        args.emplace_back();
        break;
      case 1:
        args.emplace_back(static_cast<long>(c) - 128);
        break;
      case 2:
        args.emplace_back(static_cast<unsigned long long>(c) << 56);
        break;
      case 3:
        args.emplace_back(static_cast<double>(c) / 7.0);
        break;
      case 4:
        args.emplace_back(std::string(rest.substr(i, 4)));
        break;
      case 5:
        args.emplace_back(c % 16 == 5);
        break;
      case 6:
        args.push_back(base::Arg::List({base::Arg(c), base::Arg("x")}));
        break;
      default:
        args.push_back(base::Arg::Map({{base::Arg("k"), base::Arg(1.5e300)}}));
        break;
    }
  }
  std::string out = base::Sprintfv(format, args);
  (void)base::VerbArgIndexes(format, 'w');
  return out.size() > (size_t{1} << 40);  // never true; keeps the result alive
}
