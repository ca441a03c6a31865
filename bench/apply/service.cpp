// A service on loopback for bench/apply/run.sh: it knows every environment of
// application "shop" and every application whose number is even, so that apply
// reads and patches those and creates the others. It answers from a few fixed
// texts, keeps nothing per request, and prints its port once it listens.
#include <httplib.h>

#include <cstdio>
#include <string>

namespace {

std::string App(const std::string& id) {
  return R"({"id":")" + id + R"(","name":"Application )" + id +
         R"(","org_id":"acme","created_at":"2024-05-17T09:30:00Z","created_by":"ann"})";
}

std::string Env(const std::string& id) {
  return R"({"id":")" + id + R"(","name":"Environment )" + id +
         R"(","type":"development","created_at":"2024-05-17T09:30:00Z","created_by":"ann",)"
         R"("status":"active","status_changed_at":"2024-05-17T09:30:00Z"})";
}

bool Known(const std::string& app) { return !app.empty() && (app.back() - '0') % 2 == 0; }

}  // namespace

int main() {
  httplib::Server server;
  const char* json = "application/json";
  server.Get(R"(/orgs/acme/apps/([^/]+))", [&](const httplib::Request& req, httplib::Response& res) {
    std::string id = req.matches[1];
    if (Known(id)) {
      res.set_content(App(id), json);
    } else {
      res.status = 404;
      res.set_content(R"({"error":"NOT_FOUND","message":"no such application"})", json);
    }
  });
  server.Patch(R"(/orgs/acme/apps/([^/]+))", [&](const httplib::Request& req, httplib::Response& res) {
    res.set_content(App(req.matches[1]), json);
  });
  server.Post("/orgs/acme/apps", [&](const httplib::Request& req, httplib::Response& res) {
    // The ID is the first member apply sends.
    std::string id = req.body.substr(7, req.body.find('"', 7) - 7);
    res.status = 201;
    res.set_content(App(id), json);
  });
  server.Get(R"(/orgs/acme/apps/shop/envs/([^/]+))",
             [&](const httplib::Request& req, httplib::Response& res) {
               res.set_content(Env(req.matches[1]), json);
             });
  server.Patch(R"(/orgs/acme/apps/shop/envs/([^/]+))",
               [&](const httplib::Request& req, httplib::Response& res) {
                 res.set_content(Env(req.matches[1]), json);
               });
  // Header and body go out in two writes: without this, each answer would wait for a delayed ACK.
  server.set_tcp_nodelay(true);
  // A connection serves up to 1,000 requests, as common front ends allow; the
  // library's own default of 5 would make the client reconnect every few
  // documents.
  server.set_keep_alive_max_count(1000);
  int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) return 1;
  std::printf("%d\n", port);
  std::fflush(stdout);
  return server.listen_after_bind() ? 0 : 1;
}
