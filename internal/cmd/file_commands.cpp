/*
 * Runs create, apply and delete over YAML documents, and deletes single objects named on the
 * command line. The file route reads and checks the whole input before the first request, so a bad
 * document stops the run with nothing changed; after that, a failing document is recorded and the
 * rest still go ahead. Results are gathered in one of three lists, depending on the action and the
 * printer, and printed after the last request. When the printer needs rows only, each result is
 * cut down to a packed TableRow and its entity released.
 */
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <typeinfo>

#include "internal/clierr/clierr.hpp"
#include "internal/cmd/commands.hpp"
#include "internal/cmd/create.hpp"
#include "internal/cmd/kinds.hpp"
#include "internal/entities/value.hpp"

namespace tvx::cmd {
namespace {

using base::command::Command;
using base::command::CommandSpec;

constexpr std::string_view kFileFlagHelp =
    "Path to a Tarvex object YAML file or directory of YAML files. Use - to indicate standard-input.";

// Puts newlines between the lines but none at the end: {"a", "b"} gives "a\nb", and an empty list
// gives an empty string.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

// The configuration marks a missing ID with an empty string, while SetIds takes an optional.
// Without this step, an unset value would be passed on as a real but empty ID.
entities::OptId Configured(const std::string& id) {
  return id.empty() ? entities::OptId() : entities::OptId(id);
}

// What a table shows of an applied object: the cells of its row, and the
// titles when it is the first row. Keeping only these, not the object, keeps
// the memory of a run of many documents small. The cells are packed into one
// block of their exact size, each behind its length, after the length of
// the whole; a list of many rows holds little more than two pointers a row.
class TableRow final : public printer::TablePrintable {
 public:
  // `scratch` holds the cells that the row lends, when it does.
  TableRow(const printer::TablePrintable& row, bool with_names, std::vector<std::string_view>& scratch) {
    // The names are stored as the Result they came in, so an error in reading the titles is kept
    // and surfaces when the printer asks for them.
    if (with_names) rare_ = std::make_unique<Rare>(Rare{row.GetTableFieldsNames(), std::nullopt});
    // Tries the form without copies first. The views may point into `row` or its entity, which the
    // caller soon releases, so Pack copies the bytes at once.
    if (row.TableFieldsValuesInPlace(scratch)) {
      Pack(scratch);
      return;
    }
    base::Result<std::vector<std::string>> values = row.GetTableFieldsValues();
    // A constructor can't return the error, so it is kept and handed out by GetTableFieldsValues
    // when the row is printed.
    if (!values) {
      if (!rare_) rare_ = std::make_unique<Rare>();
      rare_->error = values.error();
      return;
    }
    Pack(*values);
  }
  // Rows built without names answer with an empty list, not an error; in doOnlyFilesCrudCmd the
  // first row carries the titles.
  base::Result<std::vector<std::string>> GetTableFieldsNames() const override {
    return rare_ && rare_->names ? *rare_->names : std::vector<std::string>();
  }
  base::Result<std::vector<std::string>> GetTableFieldsValues() const override {
    if (rare_ && rare_->error) return base::Fail(*rare_->error);
    std::vector<std::string_view> cells;
    TableFieldsValuesInPlace(cells);
    return std::vector<std::string>(cells.begin(), cells.end());
  }
  // The table printer asks twice per row (to measure, then to lay out): the
  // cells are read where they are packed.
  bool TableFieldsValuesInPlace(std::vector<std::string_view>& cells) const override {
    // Returning false tells the caller to use GetTableFieldsValues instead, which then returns the
    // stored error.
    if (rare_ && rare_->error) return false;
    cells.clear();
    if (!cells_) return true;
    // Lengths follow text of any size and so may lie at unaligned addresses; memcpy reads them
    // where a cast to uint32_t* would be undefined.
    auto get = [this](size_t at) {
      uint32_t size = 0;
      std::memcpy(&size, cells_.get() + at, sizeof size);
      return size;
    };
    const uint32_t total = get(0);
    // For the cells "ab" and "c" the total is 15: 4 for itself, 4+2 and 4+1. The loop starts at 4,
    // reads size 2 and the text at 8, then size 1 at 10 and the text at 14, and stops at 15.
    for (size_t at = sizeof total; at < total;) {
      const uint32_t size = get(at);
      at += sizeof size;
      // The views point into the heap block, which stays put when the row is moved, so they hold
      // until the row is destroyed or assigned to.
      cells.emplace_back(cells_.get() + at, size);
      at += size;
    }
    return true;
  }
  // Only for the printable form: a table printer never asks for it.
  friend void WriteJson(base::json::Writer& w, const TableRow&) { w.Null(); }

 private:
  // A template because the cells come either as borrowed views or as owned strings. It passes over
  // them twice, first to find the exact size, then to copy. Any change to the layout must be
  // matched in TableFieldsValuesInPlace.
  template <class Cells>
  void Pack(const Cells& cells) {
    uint32_t total = sizeof total;
    for (std::string_view cell : cells) total += static_cast<uint32_t>(sizeof total + cell.size());
    // The block is left uninitialized because the writes below fill it to the last byte.
    cells_ = std::make_unique_for_overwrite<char[]>(total);
    char* at = cells_.get();
    auto put = [&at](uint32_t size) {
      std::memcpy(at, &size, sizeof size);
      at += sizeof size;
    };
    put(total);
    for (std::string_view cell : cells) {
      put(static_cast<uint32_t>(cell.size()));
      std::memcpy(at, cell.data(), cell.size());
      at += cell.size();
    }
  }

  // Both rarely there, so held apart.
  struct Rare {
    // Two layers: the optional says whether this row carries titles at all, the Result whether
    // reading them worked.
    std::optional<base::Result<std::vector<std::string>>> names;
    std::optional<base::Error> error;
  };
  std::unique_ptr<char[]> cells_;
  std::unique_ptr<Rare> rare_;
};

}  // namespace

// Works in phases that must keep their order: read, complete and check the IDs, perform the
// action, print, report failures. Nothing is sent to the service until each document has passed
// the checks.
base::Status doOnlyFilesCrudCmd(Tvxctl& tvx, const std::vector<std::string>& paths, FilesAction action) {
  if (paths.empty()) {
    return base::Fail(
        clierr::NewInputValidationError("No inputs provided. Use the \"-f\" flag to specify inputs."));
  }
  files::ReadResult read = tvx.FileReader->ReadYAMLFiles(paths, true);
  if (!read.errors.empty()) {
    std::string message = base::Sprintf("%d inputs contained errors:\n", read.errors.size());
    for (const base::Error& e : read.errors) message += "\t" + e.Message() + "\n";
    // The text goes in as an argument to "%s", not as the format, because file names and parser
    // messages may contain percent signs.
    return base::Fail(clierr::NewInputValidationError("%s", message));
  }

  const config::Config& cfg = tvx.Config;
  std::vector<std::string> invalid;
  const entities::OptId org = Configured(cfg.Org), app = Configured(cfg.App), env = Configured(cfg.Env);
  for (const entities::EntityPtr& doc : read.entities) {
    // The IDs from the context must be set before validation, which tests whether the document's
    // full ID can be resolved with them. Problems are collected so that one run reports them for
    // the whole input.
    doc->SetIds(org, app, env);
    if (!doc->ValidateIds()) {
      invalid.push_back(base::Sprintf("context \"%s\" is not specific enough trying to resolve %s",
                                      doc->GetFullID(), doc->GetKind()));
    }
    // Value is final: its type alone tells, without a search of the class tree.
    const entities::Entity& entity = *doc;
    // The exact type match is what makes the static_cast below valid. Deletion skips the check
    // because it sends just the ID and kind, not the content.
    if (action != FilesAction::kDelete && typeid(entity) == typeid(entities::Value)) {
      if (base::Status st = entities::CheckSecretContent(static_cast<const entities::Value&>(entity)); !st)
        invalid.push_back(st.error().Message());
    }
  }
  if (!invalid.empty()) {
    invalid.insert(invalid.begin(), "Some of the input files were invalid. No objects applied:");
    return base::Fail(clierr::NewInputValidationError("%s", JoinLines(invalid)));
  }

  std::shared_ptr<printer::Printer> out = tvx.Printer(cfg.Output);
  // Deletion is excluded because it prints messages, not entities, whatever the printer is.
  const bool rows_only = action != FilesAction::kDelete && out->PrintsRowsOnly();
  std::vector<std::string> failures;
  std::vector<entities::EntityPtr> successes;
  std::vector<TableRow> rows;
  std::vector<std::string_view> cells;
  std::vector<std::string> deleted;
  // Sized once: doubling would leave up to half the list unused, and a copy
  // of it beside the old one at each step.
  if (action == FilesAction::kDelete) {
    deleted.reserve(read.entities.size());
  } else if (rows_only) {
    rows.reserve(read.entities.size());
  } else {
    successes.reserve(read.entities.size());
  }
  for (entities::EntityPtr& doc : read.entities) {
    // Starts out as a success holding the document itself. DeleteObject returns only a status, so
    // a successful delete leaves this value in place, and a failed one replaces it with the error.
    base::Result<entities::EntityPtr> done = doc;
    switch (action) {
      case FilesAction::kCreateOrUpdate:
        done = tvx.TvxCrudApi->CreateOrUpdateObject(*doc);
        break;
      case FilesAction::kCreate:
        done = tvx.TvxCrudApi->CreateObject(*doc);
        break;
      case FilesAction::kDelete:
        if (base::Status st = tvx.TvxCrudApi->DeleteObject(doc->GetFullID(), doc->GetKind(), false); !st) {
          done = base::Fail(st.error());
        }
        break;
    }
    if (!done) {
      // A failure doesn't end the loop: the remaining documents are still processed, and changes
      // already made are not undone.
      failures.push_back(
          base::Sprintf("error performing action with entity %s:\n\t%v\n", doc->GetFullID(), done.error()));
    } else if (action == FilesAction::kDelete) {
      deleted.push_back(base::Sprintf("%s %s has been successfully deleted", doc->GetKind(), doc->GetID()));
    } else if (rows_only) {
      // rows.empty() is evaluated before the new row is added, so it is true for the first
      // successful document, which then carries the titles. Failed documents add no row and can't
      // take the titles with them. `cells` is reused to save an allocation per row.
      rows.emplace_back(**done, rows.empty(), cells);
    } else {
      successes.push_back(std::move(*done));
    }
    // Applied: nothing of it is needed any more.
    doc.reset();
  }

  base::Status printed = base::Ok();
  if (action == FilesAction::kDelete) {
    if (!deleted.empty()) printed = out->Write(JoinLines(deleted));
  } else if (rows_only) {
    // A single result is written as an object and not as a list of one, here and for `successes`
    // below. Zero results go to the list form.
    printed = rows.size() == 1 ? out->Write(rows.front()) : out->Write(rows);
  } else if (successes.size() == 1) {
    printed = out->Write(successes.front());
  } else {
    printed = out->Write(successes);
  }

  // When documents failed, that failure is the one reported; the printer's
  // shows only on an otherwise successful run.
  if (!failures.empty()) {
    failures.insert(failures.begin(), "Some errors occurred while processing files. Some operations failed:");
    return base::Fail(clierr::NewTarvexApiError(base::NewError(JoinLines(failures))));
  }
  return printed;
}

// The kind is normalized first because both the expansion and the delete call depend on it. The
// message repeats the ID as typed, not the expanded one.
base::Status doDeleteCmd(Tvxctl& tvx, std::string_view kind_text, std::string_view id, bool force) {
  base::Result<std::string> kind = NormalizeKind(kind_text);
  if (!kind) return base::Fail(clierr::NewInputValidationError("Unknown object type \"%s\"", kind_text));
  ASSIGN_OR_RETURN(std::string full_id, ExpandToFullID(tvx, id, *kind));
  TRY(tvx.TvxCrudApi->DeleteObject(full_id, *kind, force));
  return PrintResult(tvx, base::Sprintf("%s %s has been successfully deleted", *kind, id));
}

namespace {

// A command that runs the file-driven procedure over its -f paths.
std::unique_ptr<Command> FilesCommand(Tvxctl& tvx, CommandSpec spec, FilesAction action) {
  // The flag writes into this vector and the run callback reads it. The callback's shared
  // ownership keeps the pointer given to the flag valid after this function returns.
  auto paths = std::make_shared<std::vector<std::string>>();
  spec.args = base::command::ExactArgs(0);
  spec.run = [&tvx, paths, action](Command&, const std::vector<std::string>&) {
    return doOnlyFilesCrudCmd(tvx, *paths, action);
  };
  auto cmd = std::make_unique<Command>(std::move(spec));
  cmd->Flags().StringArrayVar(paths.get(), "file", "f", {}, std::string(kFileFlagHelp));
  return cmd;
}

}  // namespace

std::unique_ptr<Command> NewApplyCmd(Tvxctl& tvx) {
  auto cmd =
      FilesCommand(tvx,
                   {.use = "apply (-f|--file=)filename",
                    .short_help = "Update or create an object",
                    .long_help = "Update or create objects from a file.\n\n"
                                 "--file names a file, or a directory holding the objects' YAML files. "
                                 "Several files are given as repeated -f flags.",
                    .example = "# Apply a resource definition\ntvxctl apply -f ./resource-definition.yaml"},
                   FilesAction::kCreateOrUpdate);
  (void)cmd->MarkFlagRequired("file");
  return cmd;
}

// Unlike apply, -f isn't marked as required, since the command also carries subcommands. Running
// it without -f and without a subcommand ends in the "No inputs provided" error of
// doOnlyFilesCrudCmd.
std::unique_ptr<Command> NewCreateCmd(Tvxctl& tvx) {
  auto cmd = FilesCommand(
      tvx,
      {.use = "create (-f|--file=)filename",
       .short_help = "Create a new object",
       .long_help = "Create a new object.\n\n"
                    "--file names a file, or a directory holding the YAML files of the objects to "
                    "create. Several files are given as repeated -f flags.",
       .example = "# Create a resource definition\ntvxctl create -f ./resource-definition.yaml"},
      FilesAction::kCreate);
  AddCreateSubcommands(*cmd, tvx);
  return cmd;
}

// Offers two exclusive forms, TYPE with ID or files. The argument limit of two can't express that,
// so the callback sorts out the combinations.
std::unique_ptr<Command> NewDeleteCmd(Tvxctl& tvx) {
  struct Flags {
    std::vector<std::string> paths;
    bool force = false;
  };
  auto flags = std::make_shared<Flags>();
  auto cmd = std::make_unique<Command>(CommandSpec{
      .use = "delete (TYPE ID|(-f|--file=)FILENAME) [--force]",
      .short_help = "Delete an object",
      .long_help =
          "Delete an object.\n\n"
          "An ID of a single period (.) is expanded to the best ID for the type from the current "
          "context. Instead of TYPE and ID, one or more files may be given, whose metadata IDs name the "
          "objects to delete, as apply and create take them; -f may repeat.",
      .example = "# Delete an environment\ntvxctl delete env my-env\n\n"
                 "# Delete the current environment\ntvxctl delete env .\n\n"
                 "# Delete the objects of a file\ntvxctl delete -f ./objects.yaml",
      .args = base::command::MaximumNArgs(2),
      .run = [&tvx, flags](Command&, const std::vector<std::string>& args) -> base::Status {
        bool files = !flags->paths.empty();
        if (args.empty() && files) return doOnlyFilesCrudCmd(tvx, flags->paths, FilesAction::kDelete);
        // Reached with neither form given, or with both. `delete env my-env -f x.yaml` is refused
        // here, so that it is never unclear which objects would go.
        if (args.empty() || files) {
          return base::Fail(
              clierr::NewInputValidationError("Either specify a single object or one or more files. "));
        }
        // What is left is one or two arguments without files, so after this test both args[0] and
        // args[1] exist.
        if (args.size() == 1) return base::Fail(clierr::NewInputValidationError("No ID specified."));
        return doDeleteCmd(tvx, args[0], args[1], flags->force);
      }});
  cmd->Flags().StringArrayVar(&flags->paths, "file", "f", {}, std::string(kFileFlagHelp));
  cmd->Flags().BoolVar(&flags->force, "force", "", false, "Whether to apply a force delete");
  return cmd;
}

}  // namespace tvx::cmd
