// How the families of functions register themselves in the library.
#pragma once

#include "base/tmpl/funcs.hpp"

namespace templatefuncs {

// The declarations share one signature: the caller owns the map and lends it by reference, and
// nothing comes back, so a registration has no error to return. A new family needs its own
// declaration here and a matching call.
void AddStringFuncs(base::tmpl::FuncMap& m);
void AddNumberFuncs(base::tmpl::FuncMap& m);
void AddDefaultFuncs(base::tmpl::FuncMap& m);
void AddJsonFuncs(base::tmpl::FuncMap& m);
void AddTypeFuncs(base::tmpl::FuncMap& m);
void AddPathFuncs(base::tmpl::FuncMap& m);
void AddListFuncs(base::tmpl::FuncMap& m);
void AddDictFuncs(base::tmpl::FuncMap& m);
void AddDateFuncs(base::tmpl::FuncMap& m);
void AddEncodingFuncs(base::tmpl::FuncMap& m);
void AddCryptoFuncs(base::tmpl::FuncMap& m);
void AddSemverFuncs(base::tmpl::FuncMap& m);
void AddRegexFuncs(base::tmpl::FuncMap& m);
void AddUrlFuncs(base::tmpl::FuncMap& m);
void AddSystemFuncs(base::tmpl::FuncMap& m);

}  // namespace templatefuncs
