// chunkc: packs the files that a script names into chunk files.
#include "chunkc/command_line.h"
#include "chunkc/run.h"
#include "chunkc/scan_run.h"
#include "chunkc/watch_loop.h"
#include "console/console.h"
#include "platform/disk.h"
#include "platform/process.h"

#ifndef CHUNKC_VERSION
#define CHUNKC_VERSION "0.0.0"
#endif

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
    case CommandLine::Action::Scan: {
      platform::SystemDisk disk;
      Diagnostics diagnostics(console, "", commandLine.run.warnings);
      runScan(commandLine.scan, disk, console, diagnostics);
      return finishStandardOutput(console, "chunkc", exitStatusOf(diagnostics));
    }
    case CommandLine::Action::Compile: break;
  }
  // Where the system hands over one command line, the script path is all of
  // it after the program name and the options, verbatim (quotes included);
  // the split arguments only serve to read the options.
  if (const char* raw = platform::rawCommandLine()) {
    commandLine.run.scriptPath =
        skipArguments(scriptPathFromCommandLine(raw), commandLine.optionArguments);
  }
  platform::ignoreWriteSignals();
  // An interrupted run ends at once; its chunk files' targets keep their old
  // bytes. In a watch, that is how the watch ends too.
  platform::exitOnInterrupt();
  platform::SystemDisk disk;
  if (commandLine.watch) {
    platform::FolderWatch folders;
    return watchAndRebuild(commandLine, disk, folders, console);
  }
  Diagnostics diagnostics(console, commandLine.run.scriptPath, commandLine.run.warnings,
                          commandLine.run.maxMessages);
  (void)runOnce(commandLine.run, disk, console, diagnostics);
  diagnostics.reportHidden();
  return finishStandardOutput(console, "chunkc", exitStatusOf(diagnostics));
}
