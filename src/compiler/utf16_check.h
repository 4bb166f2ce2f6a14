// Scripts saved as UTF-16, as many Windows editors save "Unicode" text: the
// NUL of the first character ends the text, so nothing would be built. One
// that says so with a byte order mark is refused; one without is warned
// about where its first NUL ends the text.
#pragma once

#include <cstddef>

#include "compiler/compiler.h"

// Reports an error and returns true when the script begins with a UTF-16
// byte order mark: then none of it is run.
bool refuseUtf16Script(Compilation& c);

// Warns that the script looks like UTF-16 when the NUL at `nulByte` that
// ended its text has the place of one in ASCII letters saved so: the second
// or fourth byte, after a letter (little-endian), or the first or third,
// before one (big-endian).
void warnIfUtf16Script(Compilation& c, std::size_t nulByte);
