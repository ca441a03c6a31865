// The rendered pages: the page templates (built in, or replaced by files in
// the home directory), the three render tools' common road from template to
// an opened temporary file, and the seams that tests replace.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/errors/errors.hpp"

namespace veldra::tools {

struct PageTemplates {
  std::string table;
  std::string tree;
  std::string graph;
};

PageTemplates BuiltinPageTemplates();

// The replacement file names in the home directory.
inline constexpr const char* kTableTemplateFile = "veldra-render-csv-template.html.tmpl";
inline constexpr const char* kTreeTemplateFile = "veldra-render-tree-template.html.tmpl";
inline constexpr const char* kGraphTemplateFile = "veldra-render-graph-template.html.tmpl";

// Each page's template: a replacement file in `home` that is not empty
// replaces the built-in one; an empty one gets the built-in page written into
// it; one that cannot be read leaves the built-in one. Without a home
// directory the built-in pages stay.
PageTemplates ChoosePageTemplates(const std::optional<std::filesystem::path>& home);

// Reads the replacement files of `home` as ChoosePageTemplates does, now,
// and makes the result what CurrentPageTemplates returns. The built-in pages
// (some 50 KB) are copied only when a render tool first asks for them:
// most runs of the program never do.
void ChoosePageTemplatesOnFirstUse(const std::optional<std::filesystem::path>& home);

// The templates that the render tools prepare; chosen once at start.
void SetPageTemplates(PageTemplates templates);
const PageTemplates& CurrentPageTemplates();

// Has the desktop show `url` and returns when the opener command has ended.
using PageOpener = std::function<base::Status(const std::string& url)>;
base::Status OpenWithDesktop(const std::string& url);
// Replaces the opener (tests); an empty function restores the desktop's.
void SetPageOpener(PageOpener opener);

// Writes `html` to a new file "browser.*.html" in the temporary directory,
// readable by its owner only, and returns its absolute path.
base::Result<std::filesystem::path> WriteTemporaryPage(const std::string& html);

}  // namespace veldra::tools
