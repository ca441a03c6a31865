/*
 * Checks how the file and delete commands report failure when output cannot be printed, when the
 * service refuses a document, and when configured IDs differ from those in a document. Each test
 * drives a command through one fixture with a fake service, then reads the exit code out of the
 * returned status and, where it matters, the ordered list of service calls. The fixture's printer
 * fails on every write, so even a run whose requests succeed ends in an error.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "internal/clierr/clierr.hpp"
#include "internal/cmd/commands.hpp"
#include "internal/cmd/test_fakes.hpp"
#include "internal/entities/entities.hpp"
#include "test/harness/temp_dir.hpp"

namespace tvx::cmd {
namespace {

using Strings = std::vector<std::string>;

// A printer whose output cannot be written.
class BrokenPrinter final : public printer::Printer {
 public:
  base::Status Write(const printer::Printable&) override {
    return base::Fail(printer::NewPrintingError(base::NewError("write /dev/stdout: broken pipe")));
  }
};

class FileCommandsTest : public ::testing::Test {
 protected:
  // The file holds documents a and b, but only a is registered with the fake service, so creating
  // b is refused unless a test registers it.
  FileCommandsTest() {
    cfg_.Org = "acme";
    cfg_.App = "shop";
    cfg_.Context = "/orgs/acme/apps/shop";
    file_ = dir_.Write("apps.yaml",
                       "apiVersion: v\nkind: Application\nmetadata: {id: a}\nentity: {name: A}\n"
                       "---\napiVersion: v\nkind: Application\nmetadata: {id: b}\nentity: {name: B}\n");
    auto a = std::make_shared<entities::Application>();
    a->Kind = "Application";
    a->SetFullID("/orgs/acme/apps/a");
    crud_->objects["/orgs/acme/apps/a"] = a;
  }

  // Success maps to 0, a CliError to its own code, and any other error to 1.
  int ExitOf(const base::Status& st) {
    if (st) return 0;
    const clierr::CliError* c = base::As<clierr::CliError>(st.error());
    return c ? static_cast<int>(c->ExitCode) : 1;
  }

  harness::TempDir dir_;
  std::string file_;
  config::Config cfg_;
  testing::NoRestClient rest_;
  std::istringstream in_;
  std::shared_ptr<testing::FakeCrud> crud_ = std::make_shared<testing::FakeCrud>();
  // Members are initialised in declaration order, so this must stay below the config, client,
  // stream and fake it is built from.
  Tvxctl tvx_{.Config = cfg_,
              .RestClient = rest_,
              .TvxCrudApi = crud_,
              .TvxClient = nullptr,
              .FileReader = files::NewFileReader(in_),
              .Printer = [](std::string_view) { return std::make_shared<BrokenPrinter>(); }};
};

TEST_F(FileCommandsTest, APrinterFailureFailsAnOtherwiseGoodRun) {
  // With b registered as well, the printer is the only thing left that can fail.
  crud_->objects["/orgs/acme/apps/b"] = crud_->objects["/orgs/acme/apps/a"];
  base::Status st = doOnlyFilesCrudCmd(tvx_, {file_}, FilesAction::kCreateOrUpdate);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(), "failed to print an object: write /dev/stdout: broken pipe");
  EXPECT_EQ(ExitOf(st), 1);

  st = doDeleteCmd(tvx_, "app", "a", false);
  EXPECT_EQ(ExitOf(st), 1);
  st = doOnlyFilesCrudCmd(tvx_, {file_}, FilesAction::kDelete);
  EXPECT_EQ(ExitOf(st), 1);
  // Both documents are sent in each file run, so a broken printer does not cut the work short.
  EXPECT_EQ(crud_->calls,
            (Strings{"apply Application /orgs/acme/apps/a", "apply Application /orgs/acme/apps/b",
                     "delete Application /orgs/acme/apps/a", "delete Application /orgs/acme/apps/a",
                     "delete Application /orgs/acme/apps/b"}));
}

TEST_F(FileCommandsTest, FailedDocumentsOutrankThePrinter) {
  // The refusal of b yields 21, which wins over the 1 that a printer failure gives alone.
  base::Status st = doOnlyFilesCrudCmd(tvx_, {file_}, FilesAction::kCreate);
  EXPECT_EQ(ExitOf(st), 21);
  EXPECT_EQ(st.error().Message(),
            "Some errors occurred while processing files. Some operations failed:\n"
            "error performing action with entity /orgs/acme/apps/b:\n\trefused\n");
}

TEST_F(FileCommandsTest, ConfiguredIdsReplaceTheDocuments) {
  std::string other =
      dir_.Write("other.yaml",
                 "apiVersion: v\nkind: Environment\nmetadata: {id: dev, orgId: else, appId: else}\n"
                 "entity: {name: D, type: t}\n");
  base::Status st = doOnlyFilesCrudCmd(tvx_, {other}, FilesAction::kCreate);
  EXPECT_EQ(ExitOf(st), 21);
  // The document's "else" for organization and application gives way to acme and shop; its own id,
  // dev, stays.
  EXPECT_EQ(crud_->calls, Strings{"create Environment /orgs/acme/apps/shop/envs/dev"});
}

}  // namespace
}  // namespace tvx::cmd
