// chunkc: packs the files that a script names into chunk files.
#include <cstdio>
#include <string>

#include "compiler/command_line.h"
#include "compiler/compiler.h"
#include "compiler/console.h"
#include "compiler/depfile.h"
#include "platform/file.h"

#ifndef CHUNKC_VERSION
#define CHUNKC_VERSION "0.0.0"
#endif

namespace {

// The exit status once standard output is flushed: 1 when any write to it
// failed, at the end or earlier (the stream keeps its error flag).
int afterStandardOutput(Console& console, int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    console.err("chunkc: error: cannot write standard output\n");
    return 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  platform::useBinaryStandardStreams();
  CommandLine commandLine = parseCommandLine(argc - 1, argv + 1);
  StandardConsole console;
  switch (commandLine.action) {
    case CommandLine::Action::Help:
      console.out(usageText());
      return afterStandardOutput(console, 0);
    case CommandLine::Action::Version:
      console.out("chunkc " CHUNKC_VERSION "\n");
      return afterStandardOutput(console, 0);
    case CommandLine::Action::UsageError:
      if (!commandLine.error.empty()) console.err("chunkc: error: " + commandLine.error + "\n");
      console.err(usageText());
      return 2;
    case CommandLine::Action::Compile: break;
  }
  // Where the system hands over one command line, the script path is all of
  // it after the program name and the options, verbatim (quotes included);
  // the split arguments only serve to read the options.
  if (const char* raw = platform::rawCommandLine()) {
    commandLine.scriptPath =
        skipArguments(scriptPathFromCommandLine(raw), commandLine.optionArguments);
  }
  platform::ignoreWriteSignals();
  CompilerState state;
  state.dependencies.setRecording(!commandLine.depfilePath.empty());
  int status = compileScriptFile(state, commandLine.scriptPath.c_str(), console);
  // Written after a run with errors too: a missing source stays named, so
  // the build runs chunkc again once it exists.
  std::string error;
  if (!commandLine.depfilePath.empty() &&
      !writeDepfile(commandLine.depfilePath, state.dependencies, error)) {
    Diagnostics diagnostics(console, commandLine.scriptPath);
    diagnostics.error("cannot write depfile '" + commandLine.depfilePath + "': " + error);
    status = 1;
  }
  return afterStandardOutput(console, status);
}
