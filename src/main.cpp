// chunkc: packs the files that a script names into chunk files.
#include <cstdio>

#include "compiler/command_line.h"
#include "compiler/compiler.h"
#include "compiler/console.h"
#include "platform/file.h"

#ifndef CHUNKC_VERSION
#define CHUNKC_VERSION "0.0.0"
#endif

int main(int argc, char** argv) {
  const CommandLine commandLine = parseCommandLine(argc - 1, argv + 1);
  switch (commandLine.action) {
    case CommandLine::Action::Help: std::fputs(usageText(), stdout); return 0;
    case CommandLine::Action::Version: std::fputs("chunkc " CHUNKC_VERSION "\n", stdout); return 0;
    case CommandLine::Action::UsageError: std::fputs(usageText(), stderr); return 2;
    case CommandLine::Action::Compile: break;
  }
  platform::ignoreWriteSignals();
  StandardConsole console;
  CompilerState state;
  const int status = compileScriptFile(state, commandLine.scriptPath.c_str(), console);
  if (std::fflush(stdout) != 0) {
    console.err("chunkc: error: cannot write standard output\n");
    return 1;
  }
  return status;
}
