// The process layer: how a program starts up on each system (signals, the
// modes of the standard streams, the command line as the system handed it
// over). One implementation file per platform.
#pragma once

namespace platform {

// Keeps a write past a file-size limit or into a closed pipe from killing
// the process: such writes fail with an error instead.
void ignoreWriteSignals();

// Puts standard output and standard error in binary mode where the system
// has a text mode (Windows), so that the same run writes the same bytes on
// every system: lines end with LF alone.
void useBinaryStandardStreams();

// The command line as the system handed it over, on systems that hand a
// program one line (Windows); null where the arguments come already split.
const char* rawCommandLine();

}  // namespace platform
