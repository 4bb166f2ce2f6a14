#include "chunkc/watch_loop.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "chunkc/run.h"
#include "chunkc/watched_files.h"
#include "compiler/diagnostics.h"
#include "console/counted.h"

namespace {

// "N records saved, N errors, N warnings in S s; watching N files".
std::string summary(const RunOutcome& run, const Diagnostics& diagnostics, double seconds,
                    std::size_t watched) {
  char time[32];
  (void)std::snprintf(time, sizeof time, "%.2f", seconds);
  return "chunkc: " + counted(run.recordsSaved, "record", "records") + " saved, " +
         counted(diagnostics.errorCount(), "error", "errors") + ", " +
         counted(diagnostics.warningCount(), "warning", "warnings") + " in " + time +
         " s; watching " + counted(watched, "file", "files") + "\n";
}

// The local time of day, "HH:MM:SS".
std::string timeOfDay() {
  const std::time_t now = std::time(nullptr);
  char text[16] = "";
  if (const std::tm* local = std::localtime(&now))
    (void)std::strftime(text, sizeof text, "%H:%M:%S", local);
  return text;
}

// The files to watch after a run: the script and the sources it opened or
// tried, with what it saw of them, but no chunk file the run wrote itself
// (however spelt, packed before or after it was written), which would start
// the run again each time it ends.
std::vector<FileToWatch> inputsOf(const RunFiles& files, platform::Disk& disk) {
  std::vector<FileToWatch> inputs{{files.script().path, {}, 0}};
  for (const RunFile& source : files.sources()) {
    if (files.findChunkFile(source.path, source.identity) != nullptr ||
        files.findChunkFile(source.path, disk.identify(source.path)) != nullptr)
      continue;
    inputs.push_back({source.path, source.identity, source.size});
  }
  return inputs;
}

}  // namespace

int watchAndRebuild(const CommandLine& commandLine, platform::Disk& disk,
                    platform::FolderWatch& folders, Console& console, std::size_t maxRuns) {
  RunOptions options = commandLine.run;
  options.keepOnError = true;
  WatchedFiles watched(folders);
  std::string lastProblem;
  for (std::size_t runs = 1;; ++runs) {
    const std::int64_t startStamp = platform::stampClockNow();
    const auto start = std::chrono::steady_clock::now();
    Diagnostics diagnostics(console, options.scriptPath, options.warnings, options.maxMessages);
    const RunOutcome run = runOnce(options, disk, console, diagnostics);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

    std::string problem;
    if (!watched.watch(inputsOf(run.files, disk), problem)) {
      // Said once, not after every run while it lasts.
      if (problem != lastProblem)
        diagnostics.warning(problem + "; looking at the files once a second instead");
    }
    lastProblem = problem;
    diagnostics.reportHidden();
    console.err(summary(run, diagnostics, took.count(), watched.size()));
    if (maxRuns != 0 && runs == maxRuns) return exitStatusOf(diagnostics);

    // A change during the run makes the next one too, once it is over.
    std::string path;
    if (const std::string* changed = watched.changedSince(startStamp)) {
      path = *changed;
      watched.waitForQuiet(commandLine.watchDelay);
    } else {
      path = watched.waitForChange(commandLine.watchDelay);
    }
    console.err("chunkc: rebuilding: " + oneLine(path) + " changed (" + timeOfDay() + ")\n");
  }
}
