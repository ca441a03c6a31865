// update delta, update value, and the resource actions of update.
#include <nlohmann/json.hpp>

#include "test/tvxctl/entity_e2e.hpp"

namespace tvxctl_e2e {
namespace {

// Runs the `update` commands of the built program against a fake service and checks both ends: the
// requests that were sent, and the exit code and output. A test first queues the expected requests
// with their answers, then runs the command, then compares the output and the recorded requests.
// Input that must be refused locally is checked by the request count staying the same. The app and
// environment given here serve the commands for values and active resources, whose paths need
// both.
const std::map<std::string, std::string> kInEnvironment = {{"TARVEX_APP", "shop"}, {"TARVEX_ENV", "dev"}};

// One fixed answer serves for both reading and patching, so the printed table is the same whatever
// change was asked for. What a change really did can be seen only in the request body.
const char* const kDelta =
    R"({"id":"d1","metadata":{"env_id":"dev","name":"n","created_by":"ann","created_at":"2024-05-17T09:30:00Z",)"
    R"("last_modified_at":"2024-05-17T09:30:00Z"},"modules":{}})";

class UpdateDeltaTest : public EntityTest {
 protected:
  // update delta with `args` against a delta that the service reads and
  // patches; returns the patch body sent.
  std::string Patch(Strings args) {
    // The command reads the delta before it patches it, so both answers have to be queued before
    // the run.
    service_.Expect("GET", "/orgs/acme/apps/shop/deltas/d1", Reply::Json(200, kDelta));
    service_.Expect("PATCH", "/orgs/acme/apps/shop/deltas/d1", Reply::Json(200, kDelta));
    args.insert(args.begin(), {"update", "delta"});
    harness::RunResult r = Run(args);
    // These are EXPECT checks because Google Test's ASSERT macros return without a value and so
    // cannot be used in a function that returns a string.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out,
              "id\tname\tcreated_by\tlast_modified_at             \n"
              "d1\tn   \tann       \t2024-05-17 09:30:00 +0000 UTC\n");
    std::vector<harness::RecordedRequest> sent = service_.Requests();
    // The patch is the last request, and taking the last one lets a test call this repeatedly.
    // With nothing recorded the result is an empty string, which makes the caller's comparison
    // fail instead of reading from an empty vector.
    return sent.empty() ? "" : sent.back().body;
  }
};

// The patch as the delta's adapter sends it: module changes with every key
// written, and the shared changes.
std::string Body(const std::string& modules, const std::string& shared = "null") {
  // nlohmann::json keeps object keys sorted, so the dump has add, remove, update in that order
  // however `modules` was written.
  nlohmann::json m = nlohmann::json::parse(modules);
  for (const char* key : {"add", "remove", "update"}) {
    // Only absent keys are filled in. For example {"remove":["my-workload"]} becomes
    // {"add":null,"remove":["my-workload"],"update":null}.
    if (!m.contains(key)) m[key] = nullptr;
  }
  // The result is compared as text with what was sent, so the spelling of each key and the order
  // have to stay exactly as they are. The ID is fixed to d1, the delta that Patch uses.
  return R"([{"id":"d1","metadata":{"contributers":null},"modules":)" + m.dump() + R"(,"shared":)" + shared +
         "}]";
}

TEST_F(UpdateDeltaTest, ChangeForms) {
  struct Case {
    // These are the arguments after `update delta`: delta ID, action, path and value. The value is
    // read as YAML, so "\"Hello World\"" is sent without its inner quotes.
    Strings args;
    // A path inside a module loses its /modules/{id} prefix and is filed under that ID; a shared
    // path loses only /shared. The number 9007199254740993 is 2 to the 53 plus 1, which a double
    // cannot hold, so going through floating point would show up as ...992. A value given to
    // remove is dropped.
    std::string body;
  } cases[] = {
      {{"d1", "add", "/modules/my-workload/containers/main/variables/MY_VAR", "\"Hello World\""},
       Body(R"({"update":{"my-workload":[{"op":"add","path":"/containers/main/variables/MY_VAR",)"
            R"("value":"Hello World"}]}})")},
      // The action in any case; integers keep their exact value.
      {{"d1", "Replace", "/modules/my-workload/replicas", "9007199254740993"},
       Body(R"({"update":{"my-workload":[{"op":"replace","path":"/replicas","value":9007199254740993}]}})")},
      {{"d1", "remove", "/modules/my-workload/containers/main", "ignored"},
       Body(R"({"update":{"my-workload":[{"op":"remove","path":"/containers/main","value":null}]}})")},
      // A whole module: replace is sent as add, remove by its ID.
      {{"d1", "replace", "/modules/my-workload", "profile: p\nspec: {replicas: 9007199254740993}"},
       Body(
           R"({"add":{"my-workload":{"externals":null,"profile":"p","spec":{"replicas":9007199254740993}}}})")},
      {{"d1", "remove", "/modules/my-workload", "ignored"}, Body(R"({"remove":["my-workload"]})")},
      {{"d1", "add", "/shared/dns/host", "example.com"},
       Body("{}", R"([{"op":"add","path":"/dns/host","value":"example.com"}])")},
  };
  // The third argument is the path, which labels a failing row; each row has at least three
  // arguments.
  for (const Case& c : cases) EXPECT_EQ(Patch(c.args), c.body) << c.args[2];
}

TEST_F(UpdateDeltaTest, CurrentDelta) {
  service_.Expect("GET", "/orgs/acme/apps/shop/deltas/d-7", Reply::Json(200, kDelta));
  service_.Expect("PATCH", "/orgs/acme/apps/shop/deltas/d-7", Reply::Json(200, kDelta));
  // The configuration file in the home directory names the current delta, and the "." argument
  // below stands for it.
  home_.Write(".tvxctl", "currentDelta: d-7\n");
  harness::RunResult r = Run({"update", "delta", ".", "remove", "/modules/web"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // This must be an ASSERT, since back() on an empty list is undefined. The two requests are the
  // read and the patch.
  ASSERT_EQ(Sent().size(), 2u);
  // The expected ID is d-7 although the service answered with d1, so the patch takes its ID from
  // the configuration and not from the answer. Body cannot be used here because it always writes
  // d1.
  EXPECT_EQ(Sent().back(),
            R"(PATCH /orgs/acme/apps/shop/deltas/d-7 [{"id":"d-7","metadata":{"contributers":null},)"
            R"("modules":{"add":null,"remove":["web"],"update":null},"shared":null}])");
}

TEST_F(UpdateDeltaTest, RefusedBeforeAnyRequest) {
  // All rows of the table end in the same usage text, so it is fetched once.
  std::string usage = Usage("update delta");
  struct Case {
    Strings args;
    // The loop adds the common prefix and the usage, so rows hold just the message. IDs are
    // restricted: capitals are refused, and so is the two-letter `ab`, while `dns` passes in the
    // test above. For a whole module the value must be an object, and an empty value counts as
    // null, shown as <nil>.
    std::string err;
  } cases[] = {
      {{".", "remove", "/modules/web"},
       "Current delta is not specified or invalid. Update the current delta with: tvxctl config set "
       "current-delta DELTA_ID"},
      {{"d1", "add"}, "Expected ACTION and PATH to be supplied."},
      {{"d1", "add", "/modules/w"}, "Expected VALUE to be supplied if action is not remove"},
      {{"d1", "move", "/modules/w", "x"},
       "\"move\" is not a valid action. Expected one of \"add\", \"remove\" or \"replace\""},
      {{"d1", "add", "/modules/My-W/x", "1"},
       "\"/modules/My-W/x\" is an invalid path. Expected to start with \"/modules/{id}\" or "
       "\"/shared/{id}\"."},
      {{"d1", "add", "/shared/ab", "1"},
       "\"/shared/ab\" is an invalid path. Expected to start with \"/modules/{id}\" or \"/shared/{id}\"."},
      {{"d1", "add", "/module/web", "1"},
       "\"/module/web\" is an invalid path. Expected to start with \"/modules/{id}\" or \"/shared/{id}\"."},
      {{"d1", "add", "modules/web/x", "1"},
       "\"modules/web/x\" is an invalid path. Expected to start with \"/modules/{id}\" or \"/shared/{id}\"."},
      {{"d1", "add", "/modules/web/x", "a: [b"},
       "Value is not valid YAML: yaml: line 1: did not find expected ',' or ']'"},
      {{"d1", "replace", "/modules/web", "just text"}, "VALUE must be an object. Got string instead."},
      {{"d1", "add", "/modules/web", "[a]"}, "VALUE must be an object. Got []interface {} instead."},
      {{"d1", "add", "/modules/web", "42"}, "VALUE must be an object. Got int instead."},
      {{"d1", "add", "/modules/web", ""}, "VALUE must be an object. Got <nil> instead."},
  };
  for (const Case& c : cases) {
    Strings args = c.args;
    args.insert(args.begin(), {"update", "delta"});
    harness::RunResult r = Run(args);
    // Exit code 20 marks a validation error, which comes with the usage text.
    EXPECT_EQ(r.exit_code, 20) << c.err;
    EXPECT_EQ(r.err, "Validation error: " + c.err + "\n" + usage);
  }
  // Having no arguments at all is caught by the argument count check, which exits with 1 and
  // prints no usage.
  harness::RunResult r = Run({"update", "delta"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "requires at least 1 arg(s), only received 0\n");
  // This covers all the runs above and has to stay ahead of the next case, which does send a
  // request.
  EXPECT_TRUE(Sent().empty());

  // A delta the service does not know.
  service_.Expect("GET", "/orgs/acme/apps/shop/deltas/d9", Reply::Json(404, R"({"message":"no delta"})"));
  // Only the read is queued: its 404 ends the command before any patch. This is a failure of the
  // update, not of validation, hence exit code 1.
  r = Run({"update", "delta", "d9", "remove", "/modules/web"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "failed to update a delta: failed to update an object: delta /orgs/acme/apps/shop/deltas/d9 does "
            "not exit: object not found\n");
}

// The arguments are pasted into the JSON without escaping, so they must not contain quotes or
// backslashes.
std::string ValueAnswer(const std::string& value, const std::string& description) {
  return R"({"key":"API","value":")" + value + R"(","description":")" + description +
         R"(","is_secret":false,"source":"app","created_at":"2024-05-17T09:30:00Z",)"
         R"("updated_at":"2024-05-17T09:30:00Z"})";
}

TEST_F(EntityTest, UpdateValue) {
  struct Case {
    Strings args;
    // The request carries the full value, so whatever was not given is filled from what was read:
    // a new value keeps the description "old", and `-d ""` keeps the value "v". An empty string
    // counts as given, both as value and as description.
    std::string body;
  } cases[] = {
      {{"update", "value", "API", "new"}, R"({"description":"old","secret_ref":null,"value":"new"})"},
      {{"update", "value", "API", ""}, R"({"description":"old","secret_ref":null,"value":""})"},
      {{"update", "value", "API", "-d", ""}, R"({"description":"","secret_ref":null,"value":"v"})"},
  };
  for (const Case& c : cases) {
    // Read by the command, then again by the update.
    for (int i = 0; i < 2; ++i) {
      // The answer is a list of all values of the environment; the command picks its key out of
      // it.
      service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev/values",
                      Reply::Json(200, "[" + ValueAnswer("v", "old") + "]"));
    }
    // The answer repeats the old value on purpose. The printed table is then equal for all rows,
    // and the body check below tells them apart.
    service_.Expect("PUT", "/orgs/acme/apps/shop/envs/dev/values/API",
                    Reply::Json(200, ValueAnswer("v", "old")));
    harness::RunResult r = Run(c.args, "", kInEnvironment);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out,
              "key\tvalue\tdescription\tsource\tis secret\n"
              "API\tv    \told        \tapp   \tfalse    \n");
    EXPECT_EQ(Sent().back(), "PUT /orgs/acme/apps/shop/envs/dev/values/API " + c.body);
  }
  // Remembered so that the two refusals below can be shown to send nothing.
  size_t sent = Sent().size();

  // Neither a value nor -d is given. This differs from giving an empty one, which the table above
  // accepts.
  harness::RunResult r = Run({"update", "value", "API"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 20);
  EXPECT_EQ(r.err,
            "Validation error: One of value or description must be set - otherwise nothing to update!\n" +
                Usage("update value"));

  // The line goes to standard output, the error to standard error.
  r = Run({"update", "value", "/orgs/acme/x/API", "v"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "Error expanding key to full ID\n");
  EXPECT_EQ(r.err, "ID \"/orgs/acme/x/API\" is not a valid ID for object type Value: incorrect format\n");
  // Both the missing value and the malformed ID have to be refused without a request. The check
  // stands before the next case, which reads from the service.
  EXPECT_EQ(Sent().size(), sent);

  // One read is enough here: the key is not in the empty list, so the command stops without a PUT.
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev/values", Reply::Json(200, "[]"));
  r = Run({"update", "value", "API", "v"}, "", kInEnvironment);
  // A failed API request has its own exit code, 21, apart from the 20 of validation.
  EXPECT_EQ(r.exit_code, 21);
  EXPECT_EQ(r.err,
            "A Tarvex API request failed.\nget Value /orgs/acme/apps/shop/envs/dev/values/API: value "
            "'/orgs/acme/apps/shop/envs/dev/values/API' doesn't exists: object not found\n");
}

TEST_F(EntityTest, PromoteAndArchiveDefinitionVersions) {
  const std::string promote = "/orgs/acme/resources/defs/my-def/versions/v1/actions/promote";
  const std::string archive = "/orgs/acme/resources/defs/my-def/versions/v2/actions/archive";
  // The service answers these actions with 204 and no body, so the success messages are made up
  // from the arguments alone.
  harness::Reply done;
  done.status = 204;
  service_.Expect("POST", promote, done);
  harness::RunResult r = Run({"update", "resource-definition-version", "promote", "--resource-definition",
                              "my-def", "--version", "v1"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The default output is JSON, so the message is a quoted string; with `-o yaml` below it comes
  // without quotes.
  EXPECT_EQ(r.out,
            "\"successfully promoted the resource definition version v1 of resource definition my-def to "
            "active\"\n");

  service_.Expect("POST", archive, done);
  // Here `def` is an alias of resource-definition-version. Both version flags are given with
  // different values, and archive uses v2 from --resource-definition-version. Promote refuses that
  // pair, as the table below shows.
  r = Run({"update", "def", "archive", "--resource-definition", "my-def", "--version", "v9",
           "--resource-definition-version", "v2", "--unarchive", "-o", "yaml"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "successfully unarchived version v2 of resource definition my-def\n");

  service_.Expect("POST", archive, done);
  r = Run({"update", "resource-definition-version", "archive", "--resource-definition", "my-def",
           "--resource-definition-version", "v2"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "\"successfully archived version v2 of resource definition my-def\"\n");
  // The same archive address serves both directions, told apart by the body: --unarchive sends
  // false and the plain command sends true. Promote sends no body, so its entry ends with the
  // path.
  EXPECT_EQ(Sent(), (Strings{"POST " + promote, "POST " + archive + R"( {"archived":false})",
                             "POST " + archive + R"( {"archived":true})"}));

  // A refusal shows its one line and nothing else.
  service_.Expect("POST", promote, Reply::Json(404, R"({"message":"no version"})"));
  // The service's own message, "no version", must not appear; the status code is the only detail
  // shown.
  r = Run({"update", "resource-definition-version", "promote", "--resource-definition", "my-def", "--version",
           "v1"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      r.err,
      "Unable to promote resource definition version v1 of resource definition my-def. Unexpected status "
      "code: 404\n");
  service_.Expect("POST", archive, Reply::Json(400, R"({"message":"bad"})"));
  // This run names the version with --version alone, which reaches the same v2 address as the
  // longer flag did.
  r = Run({"update", "resource-definition-version", "archive", "--resource-definition", "my-def", "--version",
           "v2"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "Unable to archive version v2 of resource definition my-def. Unexpected status code: 400\n");
  // Taken only now because the two refusals above came from the service and did send requests.
  size_t sent = Sent().size();

  struct Case {
    Strings args;
    // These errors come from the checks on flags and arguments, so they have neither the
    // validation prefix nor the usage text.
    std::string err;
  } refused[] = {
      {{"promote", "--resource-definition", "d", "--version", "v", "--resource-definition-version", "v"},
       "if any flags in the group [resource-definition-version version] are set none of the others can be; "
       "[resource-definition-version version] were all set\n"},
      {{"promote", "--resource-definition", "d"},
       "at least one of the flags in the group [resource-definition-version version] is required\n"},
      {{"archive", "--version", "v"}, "required flag(s) \"resource-definition\" not set\n"},
      {{"promote", "x", "--resource-definition", "d", "--version", "v"}, "accepts 0 arg(s), received 1\n"},
  };
  for (const Case& c : refused) {
    Strings args = c.args;
    args.insert(args.begin(), {"update", "resource-definition-version"});
    r = Run(args);
    EXPECT_EQ(r.exit_code, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  // The flags are in order here but the organization name is not acceptable. Only the exit code
  // and the absence of a request are checked, not the wording.
  r = Run(
      {"update", "resource-definition-version", "promote", "--resource-definition", "d", "--version", "v"},
      "", {{"TARVEX_ORG", "Bad_Org"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(Sent().size(), sent);
}

TEST_F(EntityTest, PinAndUnpinActiveResources) {
  // The ID `k8s-cluster.production#k8s-cluster` turns into two path segments: type and class stay
  // joined by the dot, and the part after # follows.
  const std::string pin =
      "/orgs/acme/apps/shop/envs/dev/resources/k8s-cluster.production/k8s-cluster/actions/pin";
  // An empty target leaves target_def_version_id out altogether, which is how an unpinned resource
  // is answered. The current version stays v0, so a program that compared def_version_id with the
  // requested version would fail the tests.
  auto answer = [](const std::string& target) {
    return R"({"app_id":"shop","class":"production","def_id":"d","def_version_id":"v0","deploy_id":"x",)"
           R"("driver_type":"t","env_id":"dev","env_type":"development","gu_res_id":"g","org_id":"acme",)"
           R"("res_id":"k8s-cluster","status":"active","type":"k8s-cluster","updated_at":"2024-05-17T09:30:00Z")" +
           (target.empty() ? "" : R"(,"target_def_version_id":")" + target + "\"") + "}";
  };
  service_.Expect("POST", pin, Reply::Json(200, answer("v3")));
  harness::RunResult r =
      Run({"update", "active-resource", "k8s-cluster.production#k8s-cluster", "--pin", "--version", "v3"}, "",
          kInEnvironment);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "\"successfully pinned active resource of type k8s-cluster.production id k8s-cluster to version "
            "v3\"\n");

  service_.Expect("POST", pin, Reply::Json(200, answer("")));
  // `res` is an alias of active-resource.
  r = Run({"update", "res", "k8s-cluster.production#k8s-cluster", "--unpin"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "\"successfully unpinned active resource of type k8s-cluster.production id k8s-cluster\"\n");
  // Unpinning has no address of its own: it posts to the pin action with a null version.
  EXPECT_EQ(Sent(), (Strings{"POST " + pin + R"( {"target_def_version_id":"v3"})",
                             "POST " + pin + R"( {"target_def_version_id":null})"}));

  struct Case {
    std::string name;
    Strings flags;
    // A 200 is not enough for success. The command compares the version in the answer with the one
    // it asked for, so asking for v4 and getting v3 back is an error, as is any version at all
    // after --unpin.
    harness::Reply reply;
    std::string err;
  } answered[] = {
      {"unpin answered with a version",
       {"--unpin"},
       Reply::Json(200, answer("v3")),
       "Unexpected error occurred.\nunable to unpin active resource of type \"k8s-cluster.production\" id "
       "\"k8s-cluster\". actual version: \"v3\"\n"},
      {"pin answered with another version",
       {"--pin", "--version", "v4"},
       Reply::Json(200, answer("v3")),
       "Unexpected error occurred.\nunable to pin active resource of type \"k8s-cluster.production\" id "
       "\"k8s-cluster\". expected version: \"v4\" actual version: \"v3\"\n"},
      {"pin refused",
       {"--pin", "--version", "v4"},
       Reply::Json(404, R"({"message":"no"})"),
       "Unexpected error occurred.\nunable to pin active resource of type \"k8s-cluster.production\" id "
       "\"k8s-cluster\" to version \"v4\". Unexpected status code: 404\n"},
      {"unpin refused",
       {"--unpin"},
       Reply::Json(400, R"({"message":"no"})"),
       "Unexpected error occurred.\nunable to unpin active resource of type \"k8s-cluster.production\" id "
       "\"k8s-cluster\". Unexpected status code: 400\n"},
  };
  for (const Case& c : answered) {
    service_.Expect("POST", pin, c.reply);
    Strings args = {"update", "active-resource", "k8s-cluster.production#k8s-cluster"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    r = Run(args, "", kInEnvironment);
    // Exit code 22 is expected whether the service refused or gave an answer that does not match.
    EXPECT_EQ(r.exit_code, 22) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
  // Counted after the answered cases, each of which sent a request; the refusals below must add
  // none.
  size_t sent = Sent().size();

  std::string usage = Usage("update active-resource");
  // Unlike the tables before, the rows carry their own environment and exit code, because one row
  // leaves out TARVEX_ENV and the checks end in two different codes.
  struct Refusal {
    Strings args;
    std::map<std::string, std::string> env;
    int exit_code;
    // The rows with exit code 20 contain the prefix and the usage; those with 1 are the bare
    // message. An ID needs exactly one #, so both `k8s-cluster` and `a#b#c` are refused. An empty
    // --version satisfies the rule that pin and version go together and is then refused by a check
    // of its own.
    std::string err;
  } refused[] = {
      {{"k8s-cluster", "--unpin"},
       kInEnvironment,
       20,
       "Validation error: invalid fully qualified resource id. fqid must be of format "
       "<resource_type>.<class>#<resource_id> or <resource_type>#<resource_id>.\n" +
           usage},
      {{"a#b#c", "--unpin"},
       kInEnvironment,
       20,
       "Validation error: invalid fully qualified resource id. fqid must be of format "
       "<resource_type>.<class>#<resource_id> or <resource_type>#<resource_id>.\n" +
           usage},
      {{"t#r", "--pin", "--version", ""},
       kInEnvironment,
       20,
       "Validation error: version cannot be an empty string\n" + usage},
      {{"t#r", "--unpin"}, {{"TARVEX_APP", "shop"}}, 1, "environment is required\n"},
      {{"t#r"}, kInEnvironment, 1, "at least one of the flags in the group [pin unpin] is required\n"},
      {{"t#r", "--pin"},
       kInEnvironment,
       1,
       "if any flags in the group [pin version] are set they must all be set; missing [version]\n"},
      {{"t#r", "--unpin", "--version", "v"},
       kInEnvironment,
       1,
       "if any flags in the group [pin version] are set they must all be set; missing [pin]\n"},
      {{"t#r", "--unpin", "--pin=x"},
       kInEnvironment,
       20,
       "Validation error: invalid argument \"x\" for \"--pin\" flag: strconv.ParseBool: parsing \"x\": "
       "invalid "
       "syntax\n" +
           usage},
  };
  for (const Refusal& c : refused) {
    Strings args = c.args;
    args.insert(args.begin(), {"update", "active-resource"});
    r = Run(args, "", c.env);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  // This holds for the entire table, so a bad ID or flag never reaches the service.
  EXPECT_EQ(Sent().size(), sent);
}

}  // namespace
}  // namespace tvxctl_e2e
