// The process layer: how a program starts up on each system (signals, the
// modes of the standard streams, the command line as the system handed it
// over). One implementation file per platform.
#pragma once

namespace platform {

// Makes sure descriptors 0, 1 and 2 are open, on the null device where one
// is closed, so that no file the program opens later takes one of them and
// receives its messages. Call it before anything is opened.
void openStandardStreams();

// From now on SIGINT, SIGTERM and SIGHUP end the run with status 128 + the
// signal number, removing first the file that removeOnInterrupt names. A
// signal the program was started with ignored stays ignored. Windows: no
// change.
void exitOnInterrupt();

// The named temporary file that an interrupted run removes (one at a time);
// null for none. A path too long to keep is not removed.
void removeOnInterrupt(const char* path);

// Keeps a write past a file-size limit or into a closed pipe from killing
// the process: such writes fail with an error instead.
void ignoreWriteSignals();

// Ends the program as a closed pipe on standard output ends cat: quietly,
// having removed the file that removeOnInterrupt names. On POSIX it dies of
// SIGPIPE (a shell sees status 141); elsewhere it exits with status 141.
[[noreturn]] void endForClosedOutput();

// Puts standard output and standard error in binary mode where the system
// has a text mode (Windows), so that the same run writes the same bytes on
// every system: lines end with LF alone.
void useBinaryStandardStreams();

// The command line as the system handed it over, on systems that hand a
// program one line (Windows); null where the arguments come already split.
const char* rawCommandLine();

}  // namespace platform
