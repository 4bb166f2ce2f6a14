// Hints for a source that cannot be opened, added to its error: the one
// spelling on disk that differs only in letter case (the spelling that
// opens on Windows, which ignores case), and, once a run, that the path is
// there beside the script while paths are taken from the current folder.
#pragma once

#include <optional>
#include <string>

#include "platform/disk.h"

class SourceHints {
 public:
  // `sourceDir` is where relative paths are taken from ("" for the current
  // folder), `scriptPath` the script's path as chunkc was given it.
  SourceHints(platform::Disk& disk, std::string sourceDir, std::string scriptPath)
      : disk_(disk), sourceDir_(std::move(sourceDir)), scriptPath_(std::move(scriptPath)) {}

  // What to add to the error for the source `path`, as the script wrote it:
  // "" or "; did you mean ...", "; it is beside the script: ...".
  std::string about(const char* path);

 private:
  // `path` with each of its parts spelt as on disk where exactly one name
  // there matches it ignoring ASCII letter case; none when no part needs
  // that, or one has no such name.
  std::optional<std::string> spellingOnDisk(const char* path);

  platform::Disk& disk_;
  const std::string sourceDir_;
  const std::string scriptPath_;
  bool toldBesideScript_ = false;
};
