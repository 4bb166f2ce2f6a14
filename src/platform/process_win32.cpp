// Windows implementation of the process layer.
#include "platform/process.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

// A Windows process starts with its standard handles or without them; a
// file it opens never takes their place.
void openStandardStreams() {}

// Windows has no such signals: Ctrl+C ends the process as it always did.
void exitOnInterrupt() {}
void removeOnInterrupt(const char* /*path*/) {}

// Windows has no signals for these: such writes fail with an error already.
void ignoreWriteSignals() {}

// As POSIX shells report a death by SIGPIPE (13).
void endForClosedOutput() {
  std::_Exit(128 + 13);
}

void useBinaryStandardStreams() {
  (void)_setmode(_fileno(stdout), _O_BINARY);
  (void)_setmode(_fileno(stderr), _O_BINARY);
}

const char* rawCommandLine() {
  return GetCommandLineA();
}

}  // namespace platform
