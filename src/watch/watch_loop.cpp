#include "watch/watch_loop.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/run.h"
#include "watch/watched_files.h"

namespace {

std::string counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "N records saved, N errors, N warnings in S s; watching N files".
std::string summary(const RunOutcome& run, double seconds, std::size_t watched) {
  char time[32];
  (void)std::snprintf(time, sizeof time, "%.2f", seconds);
  return "chunkc: " + counted(run.recordsSaved, "record", "records") + " saved, " +
         counted(run.errors, "error", "errors") + ", " +
         counted(run.warnings, "warning", "warnings") + " in " + time + " s; watching " +
         counted(watched, "file", "files") + "\n";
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
// tried, but no chunk file the run wrote itself, which would start the run
// again each time it ends.
std::vector<std::string> inputsOf(const CommandLine& commandLine, const RunOutcome& run) {
  std::vector<std::string> paths{commandLine.scriptPath};
  for (const std::string& input : run.inputs) {
    bool written = false;
    for (const std::string& output : run.outputs) written = written || output == input;
    if (!written) paths.push_back(input);
  }
  return paths;
}

}  // namespace

int watchAndRebuild(const CommandLine& commandLine, Console& console,
                    platform::FolderWatch& folders, std::size_t maxRuns) {
  WatchedFiles watched(folders);
  std::string lastProblem;
  for (std::size_t runs = 1;; ++runs) {
    const std::int64_t startStamp = platform::stampClockNow();
    const auto start = std::chrono::steady_clock::now();
    const RunOutcome run = runOnce(commandLine, console, true, true);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

    std::string problem;
    if (!watched.watch(inputsOf(commandLine, run), problem)) {
      // Said once, not after every run while it lasts.
      if (problem != lastProblem) {
        console.err("chunkc: warning: " + oneLine(problem) + "; looking at the files once a " +
                    "second instead\n");
      }
    }
    lastProblem = problem;
    console.err(summary(run, took.count(), watched.paths().size()));
    if (maxRuns != 0 && runs == maxRuns) return run.status;

    const std::string* changed = watched.writtenSince(startStamp);
    std::string path =
        changed != nullptr ? *changed : watched.waitForChange(commandLine.watchDelay);
    console.err("chunkc: rebuilding: " + oneLine(path) + " changed (" + timeOfDay() + ")\n");
  }
}

int watchAndRebuild(const CommandLine& commandLine, Console& console) {
  platform::FolderWatch folders;
  return watchAndRebuild(commandLine, console, folders);
}
