// chunkc: packs the files that a script names into chunk files.
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/console.h"
#include "compiler/compiler.h"
#include "compiler/depfile.h"
#include "platform/process.h"

#ifndef CHUNKC_VERSION
#define CHUNKC_VERSION "0.0.0"
#endif

namespace {

// One path a line on standard output; a path with a line break cannot be
// told from two and is an error instead.
void printPaths(const std::vector<std::string>& paths, Console& console, Diagnostics& diagnostics) {
  for (const std::string& path : paths) {
    if (path.find_first_of("\r\n") != std::string::npos) {
      diagnostics.error("cannot list '" + path + "': it holds a line break");
      continue;
    }
    console.out(path + "\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  platform::openStandardStreams();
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
  platform::exitOnInterrupt();
  CompilerState state;
  state.sourceDir = commandLine.sourceDir;
  state.outDir = commandLine.outDir;
  state.listing = commandLine.listing != CommandLine::Listing::None;
  state.jobs = commandLine.jobs;
  state.dependencies.setRecording(state.listing || !commandLine.depfilePath.empty());
  const WarningMode warnings = commandLine.noWarnings         ? WarningMode::Hide
                               : commandLine.warningsAsErrors ? WarningMode::AsErrors
                                                              : WarningMode::Show;
  int status = compileScriptFile(state, commandLine.scriptPath.c_str(), console, warnings);
  Diagnostics diagnostics(console, commandLine.scriptPath, warnings);
  if (state.listing) {
    const bool inputs = commandLine.listing == CommandLine::Listing::Inputs;
    printPaths(inputs ? state.dependencies.inputs() : state.dependencies.outputs(), console,
               diagnostics);
    return finishStandardOutput(console, "chunkc", diagnostics.errorCount() != 0 ? 1 : status);
  }
  // Written after a run with errors too: a missing source stays named, so
  // the build runs chunkc again once it exists.
  if (!commandLine.depfilePath.empty()) {
    std::string error;
    std::vector<std::string> leftOut;
    if (!writeDepfile(commandLine.depfilePath, state.dependencies, leftOut, error))
      diagnostics.error("cannot write depfile '" + commandLine.depfilePath + "': " + error);
    for (const std::string& path : leftOut) {
      diagnostics.warning("'" + path +
                          "' is left out of the depfile, which was written without it: " +
                          "make and ninja cannot read a name with a TAB, a line break or any of " +
                          "* ? [ ] % alike");
    }
  }
  if (diagnostics.errorCount() != 0) status = 1;
  return finishStandardOutput(console, "chunkc", status);
}
