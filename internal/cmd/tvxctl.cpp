/*
 * Builds the context object that the command handlers share, with both API clients still null, and
 * registers the client library's missing-token error once per process.
 */
#include "internal/cmd/tvxctl.hpp"

#include "apiclient/apiclient.hpp"
#include "internal/clierr/clierr.hpp"

namespace tvx::cmd {

// config and rest_client are kept as references, so both must outlive the returned object.
std::unique_ptr<Tvxctl> NewTvxctl(config::Config& config, rest::Client& rest_client,
                                  std::shared_ptr<cmd::FileReader> file_reader,
                                  printer::PrinterFactory printer) {
  // A missing token met by the client library ends like one met by the raw client.
  static const bool registered = (clierr::RegisterTokenRequiredError(apiclient::ErrTokenRequired), true);
  (void)registered;
  // The update commands dereference the two clients without a null check, so the hook has to fill
  // them before a handler runs.
  return std::unique_ptr<Tvxctl>(new Tvxctl{.Config = config,
                                            .RestClient = rest_client,
                                            .TvxCrudApi = nullptr,
                                            .TvxClient = nullptr,
                                            .FileReader = std::move(file_reader),
                                            .Printer = std::move(printer)});
}

}  // namespace tvx::cmd
