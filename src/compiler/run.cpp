/*
 * Builds a CompilerState from the command line and compiles the script into it. It then either
 * prints the listed inputs or outputs, or writes the depfile, but never both. Errors and warnings
 * from that step go through their own Diagnostics and are added to the compile's counts. Any error
 * there sets status 1 even after a clean compile.
 */
#include "compiler/run.h"

#include "compiler/compiler.h"
#include "compiler/depfile.h"

namespace {

// One path a line on standard output; a path with a line break cannot be
// told from two and is an error instead.
void printPaths(const std::vector<std::string>& paths, Console& console, Diagnostics& diagnostics) {
  for (const std::string& path : paths) {
    // A path with a line break is reported and skipped; the paths after it still print.
    if (path.find_first_of("\r\n") != std::string::npos) {
      diagnostics.error("cannot list '" + path + "': it holds a line break");
      continue;
    }
    console.out(path + "\n");
  }
}

// Written after a run with errors too: a missing source stays named, so
// the build runs chunkc again once it exists.
void writeDepfileOf(const std::string& depfilePath, const DependencyLog& dependencies,
                    Diagnostics& diagnostics) {
  std::string error;
  std::vector<std::string> leftOut;
  if (!writeDepfile(depfilePath, dependencies, leftOut, error))
    diagnostics.error("cannot write depfile '" + depfilePath + "': " + error);
  for (const std::string& path : leftOut) {
    diagnostics.warning("'" + path +
                        "' is left out of the depfile, which was written without it: " +
                        "make and ninja cannot read a name with a TAB, a line break or any of " +
                        "* ? [ ] % alike");
  }
}

}  // namespace

RunOutcome runOnce(const CommandLine& commandLine, Console& console, bool keepPaths,
                   bool keepLastGood) {
  CompilerState state;
  state.sourceDir = commandLine.sourceDir;
  state.outDir = commandLine.outDir;
  state.listing = commandLine.listing != CommandLine::Listing::None;
  state.jobs = commandLine.jobs;
  state.keepLastGood = keepLastGood;
  // Paths are recorded only where something reads them: the caller's keepPaths, a listing or a
  // depfile.
  state.dependencies.setRecording(keepPaths || state.listing || !commandLine.depfilePath.empty());
  const WarningMode warnings = commandLine.noWarnings         ? WarningMode::Hide
                               : commandLine.warningsAsErrors ? WarningMode::AsErrors
                                                              : WarningMode::Show;
  RunOutcome outcome;
  outcome.status = compileScriptFile(state, commandLine.scriptPath.c_str(), console, warnings);
  // Built after the compile, this counts only the listing or depfile step; the compile's own
  // counts are in state and summed below.
  Diagnostics diagnostics(console, commandLine.scriptPath, warnings);
  if (state.listing) {
    const bool inputs = commandLine.listing == CommandLine::Listing::Inputs;
    printPaths(inputs ? state.dependencies.inputs() : state.dependencies.outputs(), console,
               diagnostics);
  } else if (!commandLine.depfilePath.empty()) {
    writeDepfileOf(commandLine.depfilePath, state.dependencies, diagnostics);
  }
  // The compile's status stands unless this step failed: a depfile that cannot be written turns a
  // status of 0 into 1.
  if (diagnostics.errorCount() != 0) outcome.status = 1;
  outcome.errors = state.errorsReported + diagnostics.errorCount();
  outcome.warnings = state.warningsReported + diagnostics.warningCount();
  outcome.recordsSaved = state.recordsSaved;
  // Copies are taken only for keepPaths, so a plain run returns empty input and output lists.
  if (keepPaths) {
    outcome.inputs = state.dependencies.inputs();
    outcome.outputs = state.dependencies.outputs();
  }
  return outcome;
}
