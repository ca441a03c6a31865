// The context object that every command of tvxctl receives.
#pragma once

#include <memory>

#include "apiclient/client/client.hpp"
#include "internal/config/config.hpp"
#include "internal/files/reader.hpp"
#include "internal/printer/printer.hpp"
#include "internal/rest/client.hpp"
#include "internal/tarvex/crud.hpp"

namespace tvx::cmd {

// Built once at start-up; the hook before every command fills the
// configuration and the API clients.
struct Tvxctl {
  config::Config& Config;
  rest::Client& RestClient;
  std::shared_ptr<tvx::tarvex::CrudApi> TvxCrudApi;
  std::shared_ptr<apiclient::client::ClientWithResponsesInterface> TvxClient;
  std::shared_ptr<files::FileReader> FileReader;
  printer::PrinterFactory Printer;
};

std::unique_ptr<Tvxctl> NewTvxctl(config::Config& config, rest::Client& rest_client,
                                  std::shared_ptr<files::FileReader> file_reader,
                                  printer::PrinterFactory printer);

}  // namespace tvx::cmd
