// The files a watch looks after: the script and every source the last run
// opened or tried. It learns of changes from the system's notifications on
// their folders, and falls back to looking at every file once a second
// where the system cannot notify.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/change_watch.h"

class WatchedFiles {
 public:
  // How often files are looked at where their folders cannot be watched.
  static constexpr int kPollInterval = 1000;  // milliseconds
  // A burst of changes that never goes quiet ends its wait after this many
  // quiet times all the same, so a file written without pause cannot keep
  // the rebuild waiting for ever.
  static constexpr unsigned kMostQuietTimes = 50;

  explicit WatchedFiles(platform::FolderWatch& folders) : folders_(folders) {}

  // Watches these files (paths taken as they are) from now on, instead of
  // the ones before, and takes their stamps. False with `error` where the
  // system cannot watch all their folders: until the next call it then
  // polls them.
  bool watch(std::vector<std::string> paths, std::string& error);
  bool polling() const { return polling_; }
  const std::vector<std::string>& paths() const { return paths_; }

  // A watched file that was written at `since` or later (a time of
  // platform::stampClockNow), but not after now: a change made while the
  // last run read its files, before they were watched. Null for none.
  const std::string* writtenSince(std::int64_t since) const;

  // Blocks until a watched file changes, then until the files have been
  // quiet for `quietMs`. Returns the path of the first that changed.
  const std::string& waitForChange(unsigned quietMs);

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The first watched file that `events` or the stamps show changed.
  std::size_t changedFile(const std::vector<platform::FolderWatch::Event>& events);
  // The first watched file whose stamp differs from `stamps_`, among those
  // in `folder` (kNone: among all).
  std::size_t stampChanged(std::size_t folder) const;

  platform::FolderWatch& folders_;
  bool polling_ = false;
  std::vector<std::string> paths_;
  std::vector<platform::FileStamp> stamps_;
  std::vector<std::size_t> folderOfPath_;
  std::map<std::pair<std::size_t, std::string>, std::size_t> byName_;  // (folder, name) -> path
};
