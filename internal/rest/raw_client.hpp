// The raw REST client over an HTTP sender.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "base/http/message.hpp"
#include "internal/config/config.hpp"
#include "internal/rest/client.hpp"

namespace tvx::rest {

class RawClient final : public Client {
 public:
  // Reads the API prefix, token and verbosity of `config` at every request;
  // logs to `log`. `app_name` is the user-agent application name. Without a
  // sender, requests go through libcurl with no time-out.
  RawClient(const config::Config& config, std::string app_name, std::ostream& log,
            std::shared_ptr<base::http::Doer> doer = nullptr);

  base::Result<Response> SimpleRawRequest(std::string_view method, std::string_view path,
                                          std::string_view content_type,
                                          std::optional<std::string> body) override;
  base::Result<Response> SimpleRequest(std::string_view method, std::string_view path,
                                       const Payload& body) override;
  base::Result<Response> UnauthenticatedSimpleRequest(std::string_view method, std::string_view path,
                                                      const Payload& body) override;

 private:
  const config::Config& config_;
  std::string app_name_;
  std::ostream& log_;
  std::shared_ptr<base::http::Doer> doer_;
};

}  // namespace tvx::rest
