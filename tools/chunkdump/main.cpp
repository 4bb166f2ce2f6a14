// chunkdump: shows what a chunk file holds, checks it, or unpacks it.
#include <cstdio>

#include "chunkdump.h"
#include "compiler/console.h"
#include "platform/file.h"

int main(int argc, char** argv) {
  platform::useBinaryStandardStreams();
  // A write past a file-size limit or into a closed pipe fails and is
  // reported, instead of killing chunkdump halfway through a file.
  platform::ignoreWriteSignals();
  StandardConsole console;
  const int status = runChunkdump(argc - 1, argv + 1, console);
  if (std::fflush(stdout) != 0) {
    console.err("chunkdump: error: cannot write standard output\n");
    return 1;
  }
  return status;
}
