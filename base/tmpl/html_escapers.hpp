// The escapers that the HTML mode appends to pipelines, by the names the
// rewritten pipelines call them, and the attribute classification that both
// the escaping pass and the name filter use.
#pragma once

#include <string_view>

#include "base/tmpl/funcs.hpp"

namespace base::tmpl::html {

enum class ContentType { kPlain, kCss, kHtml, kHtmlAttr, kJs, kUrl, kSrcset, kUnsafe };

// What an attribute's value holds, by the attribute's lower-case name.
ContentType AttrType(std::string_view name);

// The escapers, and "_eval_args_" for pipelines that end in a predefined
// escaper given its own arguments.
const FuncMap& Escapers();

}  // namespace base::tmpl::html
