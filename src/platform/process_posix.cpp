// POSIX implementation of the process layer.
#include "platform/process.h"

#include <signal.h>

namespace platform {

void ignoreWriteSignals() {
  // Cannot fail for these signals and this disposition.
  (void)::signal(SIGPIPE, SIG_IGN);
  (void)::signal(SIGXFSZ, SIG_IGN);
}

// POSIX streams have no text mode.
void useBinaryStandardStreams() {}

const char* rawCommandLine() {
  return nullptr;
}

}  // namespace platform
