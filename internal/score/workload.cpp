/*
 * Turns a decoded workload document into a self-contained JSON object, with the contents of its
 * files in place of their paths. NormalizeScoreSpec runs the steps in a fixed order: the document
 * is mapped onto the typed model, the files are read into that model, and the model is encoded
 * again. Embedding has to come before encoding, since it changes the model in place. No state is
 * kept between calls, and the first failure ends the run with an error that names the step.
 */
#include "internal/score/workload.hpp"

#include "base/format/utf8.hpp"
#include "base/json/decode.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "internal/files/path.hpp"
#include "templatefuncs/ext/encodings.hpp"

namespace tvx::score {
namespace {

// Walks the bytes one decoded character at a time and stops at the first that does not decode. An
// empty string passes, so an empty file is embedded as empty text rather than as Base64.
bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    base::utf8::Rune r = base::utf8::DecodeRune(s, i);
    if (base::utf8::IsError(r)) return false;
    // The width is the number of bytes the character took, which puts the next decode at a
    // character boundary and not in the middle of a sequence.
    i += r.width;
  }
  return true;
}

// Replaces the path of one file entry by the bytes it leads to. An entry without a source is left
// as it is, and so is one whose file cannot be read.
base::Status Embed(ContainerFile& file, std::string_view base_dir, const std::string& container) {
  if (!file.Source) return base::Ok();
  const std::string& source = *file.Source;
  // An absolute path is used as written; any other is joined to base_dir. The error below quotes
  // the source as the workload spells it, not the joined path.
  std::string path = source.starts_with('/') ? source : files::Join(base_dir, source);
  base::Result<std::string> bytes = files::ReadWholeFile(path);
  if (!bytes) {
    return base::Fail(
        base::Errorf("embedding file '%s' for container '%s': %w", source, container, bytes.error()));
  }
  // JSON strings hold Unicode text, so other bytes need an encoding. A file holding the single
  // byte 0xFF is not valid UTF-8 and is stored as "/w==" in BinaryContent.
  if (IsValidUtf8(*bytes)) {
    file.Content = std::move(*bytes);
  } else {
    file.BinaryContent = templatefuncs::ext::B64Enc(*bytes);
  }
  // Clearing the source marks the entry as done, so a second EmbedFiles would not read the file
  // again. It comes last because the local name `source` refers to this very string.
  file.Source.reset();
  return base::Ok();
}

}  // namespace

// Only maps, without consulting the schema: a document that lacks required keys can still yield a
// model, with those members empty.
base::Result<Workload> MapWorkload(const nlohmann::json& document) {
  Workload w;
  TRY(base::json::Decode(document, w));
  return w;
}

// Changes the model in place and stops at the first failure, by which time files visited earlier
// are already embedded. The maps are sorted, so with several unreadable files the one reported
// does not depend on the order in the YAML.
base::Status EmbedFiles(Workload& workload, std::string_view base_dir) {
  if (!workload.Containers) return base::Ok();
  for (auto& [name, container] : *workload.Containers) {
    if (!container.Files) continue;
    // Reading a document fills either the map or the list, never both, so running both loops
    // handles the two forms without asking which one is in use.
    for (auto& [target, file] : container.Files->by_target) TRY(Embed(file, base_dir, name));
    for (ContainerFile& file : container.Files->list) TRY(Embed(file, base_dir, name));
  }
  return base::Ok();
}

// Goes through text: the model is marshalled by its field lists and the result parsed back. This
// costs a second pass but needs no separate conversion from the structs to JSON values.
base::Result<nlohmann::json> ToJson(const Workload& workload) {
  ASSIGN_OR_RETURN(std::string text, base::json::Marshal(workload));
  return base::json::Parse(text);
}

// The caller's document stays unchanged, since embedding works on the mapped copy. Each wrap keeps
// the underlying error through %w, so its kind can still be looked up.
base::Result<nlohmann::json> NormalizeScoreSpec(const nlohmann::json& document, std::string_view base_dir) {
  base::Result<Workload> workload = MapWorkload(document);
  if (!workload) return base::Fail(base::Errorf("failed to map score file: %w", workload.error()));
  if (base::Status st = EmbedFiles(*workload, base_dir); !st) {
    return base::Fail(base::Errorf("failed to normalize score file: %w", st.error()));
  }
  base::Result<nlohmann::json> json = ToJson(*workload);
  if (!json) return base::Fail(base::Errorf("failed to reencode score spec: %w", json.error()));
  return json;
}

}  // namespace tvx::score
