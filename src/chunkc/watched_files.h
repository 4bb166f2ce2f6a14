// The files a watch looks after: the script and every source the last run
// opened or tried. It learns of changes from the system's notifications on
// their folders, and falls back to looking at every file once a second
// where the system cannot notify.
//
// A folder is one folder however it is spelt (".", "./a/..", its absolute
// path): its changes reach every file in it. A file reached through
// symbolic links is watched in the folder of each link and of what it
// names, so an edit of the real file is seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/change_watch.h"
#include "platform/file.h"

// A file to watch, and what the run saw of it when it opened it (not known
// for a file the run could not open): a file replaced or written after that,
// but before it is watched, is a change.
struct FileToWatch {
  std::string path;
  platform::FileIdentity seen;
  std::uint64_t seenSize = 0;
};

class WatchedFiles {
 public:
  // How often files are looked at where their folders cannot be watched.
  static constexpr int kPollInterval = 1000;  // milliseconds
  // A burst of changes that never goes quiet ends its wait after this many
  // quiet times all the same, so a file written without pause cannot keep
  // the rebuild waiting for ever.
  static constexpr unsigned kMostQuietTimes = 10;

  explicit WatchedFiles(platform::FolderWatch& folders) : folders_(folders) {}

  // Watches these files (paths taken as they are) from now on, instead of
  // the ones before, and takes their stamps. False with `error` where the
  // system cannot watch all their folders: until the next call it then
  // polls them.
  bool watch(std::vector<FileToWatch> files, std::string& error);
  bool polling() const { return polling_; }
  std::size_t size() const { return files_.size(); }

  // A watched file that changed since the run that started at `since` (a
  // time of platform::stampClockNow) opened it, before it was watched: its
  // time of writing or of its last change of status is `since` or later
  // (but not after now), or it is another file or of another size than the
  // run saw. Null for none.
  const std::string* changedSince(std::int64_t since) const;

  // Blocks until a watched file changes, then until the files have been
  // quiet for `quietMs`. Returns the path of the first that changed.
  const std::string& waitForChange(unsigned quietMs);

  // Blocks until the files have been quiet for `quietMs`, or for at most
  // kMostQuietTimes such times.
  void waitForQuiet(unsigned quietMs);

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The first watched file that `events` or the stamps show changed.
  std::size_t changedFile(const std::vector<platform::FolderWatch::Event>& events);
  // The first watched file whose stamp differs from `stamps_`, among those
  // seen in `folder` (kNone: among all).
  std::size_t stampChanged(std::size_t folder) const;
  // Adds the place where a change of file `file` shows: `name` in the
  // folder of `path`.
  void addSpot(const std::string& path, std::size_t file, std::vector<std::string>& folders,
               std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t>& byIdentity,
               std::map<std::string, std::size_t>& bySpelling);

  platform::FolderWatch& folders_;
  bool polling_ = false;
  std::vector<FileToWatch> files_;
  std::vector<platform::FileStamp> stamps_;
  // (folder, name) -> the file whose change shows there; several files
  // may show at one spot (two spellings of one file), a file at several.
  std::multimap<std::pair<std::size_t, std::string>, std::size_t> bySpot_;
  std::vector<std::vector<std::size_t>> filesInFolder_;
};
