// chunkdump: shows what a chunk file holds, checks it, or unpacks it.
#include "chunkdump.h"
#include "console/console.h"
#include "platform/disk.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  platform::openStandardStreams();
  platform::useBinaryStandardStreams();
  // A write past a file-size limit fails and is reported, instead of
  // killing chunkdump halfway through a file; a closed pipe on standard
  // output ends it quietly (see StandardConsole).
  platform::ignoreWriteSignals();
  StandardConsole console;
  platform::SystemDisk disk;
  const int status = runChunkdump(argc - 1, argv + 1, disk, console);
  return finishStandardOutput(console, "chunkdump", status);
}
