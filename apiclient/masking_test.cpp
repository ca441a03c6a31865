// The bodies of the secret-store and registry operations as the verbose HTTP
// log shows them: no credential reaches it in clear.
#include <gtest/gtest.h>

#include "apiclient/client/catalogue.hpp"
#include "base/json/json.hpp"
#include "internal/rest/mask.hpp"

namespace apiclient {
namespace {

// One store is filled with all four providers at once, so a single masked text shows whether a
// credential of one of them gets through.
TEST(Masking, SecretStoreCredentials) {
  client::CreateSecretStorePayloadRequest store;
  store.Id = "s1";
  store.Awssm = client::AWSSMRequest{};
  store.Awssm->Region = "eu-west-1";
  store.Awssm->Auth = client::AWSAuthRequest{std::string("AKIA1"), std::string("aws-secret")};
  store.Azurekv = client::AzureKVRequest{};
  store.Azurekv->Auth = client::AzureAuthRequest{std::string("client-1"), std::string("azure-secret")};
  store.Gcpsm = client::GCPSMRequest{};
  store.Gcpsm->Auth = client::GCPAuthRequest{std::string("gcp-secret")};
  store.Vault = client::VaultRequest{};
  store.Vault->Auth = client::VaultAuthRequest{std::string("role-1"), std::string("vault-token")};
  std::string logged = tvx::rest::MaskBody(*base::json::Marshal(store));
  // The first value of a pair, such as AKIA1, client-1 or role-1, must be masked like the secret
  // beside it.
  for (const char* clear :
       {"AKIA1", "aws-secret", "client-1", "azure-secret", "gcp-secret", "role-1", "vault-token"}) {
    EXPECT_EQ(logged.find(clear), std::string::npos) << clear << " in " << logged;
  }
  // Without this check, a mask that blanks the whole body would pass.
  EXPECT_NE(logged.find("eu-west-1"), std::string::npos) << "the rest stays readable";

  // The update request is a type of its own, so its Vault part is checked separately, with the
  // credentials set above.
  client::UpdateSecretStorePayloadRequest update;
  update.Vault = store.Vault;
  logged = tvx::rest::MaskBody(*base::json::Marshal(update));
  EXPECT_EQ(logged.find("vault-token"), std::string::npos) << logged;
}

// The password must be masked both in the request that sets the credentials and in the answer that
// carries them.
TEST(Masking, RegistryPassword) {
  client::RegistryRequest registry;
  registry.Id = "r1";
  registry.Creds = client::AccountCredsRequest{std::nullopt, "registry-secret", "robot"};
  std::string logged = tvx::rest::MaskBody(*base::json::Marshal(registry));
  EXPECT_EQ(logged.find("registry-secret"), std::string::npos) << logged;
  client::RegistryCredsResponse creds;
  creds.Password = "registry-secret";
  logged = tvx::rest::MaskBody(*base::json::Marshal(creds));
  EXPECT_EQ(logged.find("registry-secret"), std::string::npos) << logged;
}

}  // namespace
}  // namespace apiclient
