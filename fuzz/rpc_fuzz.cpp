// One input line of veldra's session, as an assistant (or anything writing
// to its standard input) sends it: it is read as a request or refused, and a
// request is answered by the method table; either way the answer is one line
// of valid JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/json/json.hpp"
#include "internal/logging/line_writer.hpp"
#include "internal/mcp/server.hpp"
#include "internal/mcp/tools/tools.hpp"
#include "internal/rpc/decode.hpp"
#include "internal/rpc/handler.hpp"

namespace {

class Discard final : public veldra::logging::Output {
 public:
  base::Status Write(std::string_view) override { return base::Ok(); }
};

std::shared_ptr<veldra::rpc::Handler> Table() {
  static std::shared_ptr<veldra::rpc::Handler> table = [] {
    veldra::logging::SetupLogging(true, std::make_shared<Discard>());
    auto impl = veldra::tools::New();
    if (!impl) std::abort();
    return veldra::rpc::RecoveryMiddleware(veldra::mcp::AsHandler(*impl));
  }();
  return table;
}

void CheckLine(const std::string& line) {
  if (line.find('\n') != std::string::npos || !base::json::Parse(line)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  auto req = veldra::rpc::DecodeRequestLine(line);
  if (!req) {
    CheckLine(veldra::rpc::Encode(veldra::rpc::ErrorResponse(veldra::rpc::RequestId(), req.error())));
    return 0;
  }
  CheckLine(veldra::rpc::Encode(*req));
  veldra::rpc::HandleResult res = Table()->Handle(*req);
  if (!res) {
    CheckLine(veldra::rpc::Encode(veldra::rpc::ErrorResponse(
        veldra::rpc::IdOrMinusOne(*req), veldra::rpc::NewJsonRpcErrorFromErr(res.error()))));
  } else if (*res) {
    CheckLine(veldra::rpc::Encode(**res));
  }
  return 0;
}
