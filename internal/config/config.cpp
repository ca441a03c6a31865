/*
 * Derives the context path from the IDs, checks that a configuration is complete enough for a
 * command, writes it as JSON and finds the home directory. loadContext needs the final IDs, so it
 * has to follow the merging of their sources. EnsureContext goes from the organization inwards and
 * reports the first gap it meets.
 */
#include "internal/config/config.hpp"

#include <cstdio>
#include <cstdlib>

#include "base/json/writer.hpp"

namespace tvx::config {

void WriteJson(base::json::Writer& w, const Config& c) {
  w.BeginObject();
  w.FieldOmitEmpty("apiPrefix", c.ApiPrefix);
  w.FieldOmitEmpty("context", c.Context);
  w.FieldOmitEmpty("org", c.Org);
  w.FieldOmitEmpty("app", c.App);
  w.FieldOmitEmpty("env", c.Env);
  w.FieldOmitEmpty("currentDelta", c.CurrentDelta);
  w.FieldOmitEmpty("token", c.Token);
  w.FieldOmitEmpty("deviceID", c.DeviceID);
  w.FieldOmitEmpty("output", c.Output);
  w.FieldOmitEmpty("verbose", c.Verbosity);
  w.EndObject();
}

void loadContext(Config& cfg) {
  // Without an organization the context already in cfg, such as one from the file, stays.
  if (cfg.Org.empty()) return;
  // An environment without an application is ignored: "o" and "e" give "/orgs/o".
  if (cfg.App.empty()) {
    cfg.Context = "/orgs/" + cfg.Org;
  } else if (cfg.Env.empty()) {
    cfg.Context = "/orgs/" + cfg.Org + "/apps/" + cfg.App;
  } else {
    cfg.Context = "/orgs/" + cfg.Org + "/apps/" + cfg.App + "/envs/" + cfg.Env;
  }
}

base::Status ValidateOrganizationId(std::string_view id) {
  auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  bool ok = id.size() >= 2 && alnum(id.front()) && alnum(id.back());
  for (size_t i = 0; ok && i < id.size(); ++i) {
    // Reading id[i + 1] stays in range, since the last character is already known to be no hyphen.
    // "a--b" fails at index 1.
    ok = alnum(id[i]) || (id[i] == '-' && id[i + 1] != '-');
  }
  if (ok) return base::Ok();
  return base::Fail(base::Errorf(
      "invalid organization ID: '%s'. Please verify the organization ID using the command 'tvxctl get orgs'",
      id));
}

base::Status EnsureContext(const Config& cfg, std::string_view level) {
  // Level names are matched exactly, so "ENV" passes unchecked.
  if (level != "org" && level != "app" && level != "env") return base::Ok();
  if (cfg.Org.empty()) return base::Fail(base::NewError("organization is required"));
  TRY(ValidateOrganizationId(cfg.Org));
  if (level == "org") return base::Ok();
  if (cfg.App.empty()) return base::Fail(base::NewError("application is required"));
  if (level == "app") return base::Ok();
  if (cfg.Env.empty()) return base::Fail(base::NewError("environment is required"));
  return base::Ok();
}

base::Result<std::string> HomeDir() {
  const char* home = std::getenv("HOME");
  // A HOME that is set but empty counts as undefined.
  if (!home || !*home) return base::Fail(base::NewError("$HOME is not defined"));
  return std::string(home);
}

}  // namespace tvx::config
