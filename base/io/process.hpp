// What every program does at its start and at its end, so that no input and
// no state of the standard streams ends it by abort or as a false success.
#pragma once

#include <string_view>

#include "base/errors/errors.hpp"

namespace base::io {

// Opens /dev/null on any of descriptors 0 to 2 that is closed, so that no
// file or socket the program opens later takes its place and receives what
// was meant for standard output or error.
void KeepStandardDescriptorsOpen();

// From now on an exception that nothing catches, on any thread, ends the
// program with `prefix` and a line naming it on standard error and exit code
// 1, instead of an abort.
void ReportEscapedExceptions(std::string_view prefix);

// Flushes standard output; an error when some of it could not be written
// ("write /dev/stdout: no space left on device").
Status FlushStandardOutput();

}  // namespace base::io
