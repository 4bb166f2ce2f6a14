// chunkc: packs the files that a script names into chunk files.
#include <string>

#include "cli/command_line.h"
#include "cli/console.h"
#include "compiler/compiler.h"
#include "compiler/depfile.h"
#include "platform/process.h"

#ifndef CHUNKC_VERSION
#define CHUNKC_VERSION "0.0.0"
#endif

int main(int argc, char** argv) {
  platform::useBinaryStandardStreams();
  CommandLine commandLine = parseCommandLine(argc - 1, argv + 1);
  StandardConsole console;
  switch (commandLine.action) {
    case CommandLine::Action::Help:
      console.out(usageText());
      return finishStandardOutput(console, "chunkc", 0);
    case CommandLine::Action::Version:
      console.out("chunkc " CHUNKC_VERSION "\n");
      return finishStandardOutput(console, "chunkc", 0);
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
  state.jobs = commandLine.jobs;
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
  return finishStandardOutput(console, "chunkc", status);
}
