// The entity commands through the built tvxctl against the fake service.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "test/tvxctl/tvxctl_e2e.hpp"

namespace tvxctl_e2e {

class EntityTest : public ::testing::Test {
 protected:
  // Runs tvxctl with the token, the organization "acme", the application
  // "shop" (unless `env` says otherwise) and the fake service as API prefix.
  harness::RunResult Run(std::vector<std::string> args, std::string stdin_data = "",
                         std::map<std::string, std::string> env = {{"TARVEX_APP", "shop"}}) {
    args.insert(args.end(), {"--api-prefix", service_.Url()});
    env.emplace("TARVEX_TOKEN", "T0");
    env.emplace("TARVEX_ORG", "acme");
    return Tvxctl(args, home_.path(), env, std::move(stdin_data));
  }

  // Every request as "METHOD target" and, when there is one, " body".
  std::vector<std::string> Sent() const {
    std::vector<std::string> out;
    for (const harness::RecordedRequest& r : service_.Requests()) {
      out.push_back(r.method + " " + r.target + (r.body.empty() ? "" : " " + r.body));
    }
    return out;
  }

  void TearDown() override {
    for (const std::string& u : service_.Unmet()) ADD_FAILURE() << u;
  }

  std::string Usage(const std::string& command) { return UsageOf(command, home_.path()); }

  harness::TempDir home_;
  harness::FakeService service_;
};

using Strings = std::vector<std::string>;
using harness::Reply;

}  // namespace tvxctl_e2e
