// Showing a web page in the user's browser through the desktop's opener.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/errors/errors.hpp"

namespace tvx::login {

// Starts a program with `argv` (argv[0] is looked up in PATH) without a
// shell and without waiting for it; its standard streams go to /dev/null.
base::Status StartDetached(const std::vector<std::string>& argv);

// Opens `url` in the default browser ("xdg-open URL").
base::Status OpenURL(const std::string& url);

// True for an absolute http or https URL with a host, the only kind that is
// handed to the opener.
bool IsWebURL(const std::string& url);

}  // namespace tvx::login
