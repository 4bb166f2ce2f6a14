// Noticing that files changed: what a file looks like now (its stamp), and
// the system's notifications of changes in folders (inotify on Linux, change
// notifications on Windows). `chunkc --watch` is built on these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// What the file at a path looks like now, links followed: two stamps differ
// when the file was written, replaced, created or removed in between (or,
// where the clock is coarse, most often so).
struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t node = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds since the system's epoch
  std::int64_t changed = 0;   // status change (POSIX) or creation (Windows), likewise

  bool operator==(const FileStamp&) const = default;
};

// The stamp of `path` (taken as it is); `exists` is false where it names
// nothing that can be looked at.
FileStamp stampOf(const std::string& path);

// The time on the clock that stamps use, in the same unit as their times.
std::int64_t stampClockNow();

// What a path leads to when it is a symbolic link: the path each link in
// the chain names, in order (relative ones taken from the link's folder).
// Empty for a path that is no link, and on systems without links.
std::vector<std::string> linkChain(const std::string& path);

// Watches folders for changes to the entries in them. Where the system
// cannot watch, it says so and callers poll instead.
class FolderWatch {
 public:
  // A change in a watched folder: the entry's name, or "" where the system
  // does not say which entry changed (or lost track: then any may have).
  struct Event {
    std::size_t folder;  // index into the folders last given to watch()
    std::string name;
  };

  FolderWatch();
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Watches these folders (paths taken as they are; "." for the current
  // one) from now on, instead of the ones before; changes in folders watched
  // both before and now that were not waited for yet stay to be waited for.
  // False with `error` naming a folder that cannot be watched (vanished, too
  // many watches, no notifications on this system); the rest are watched.
  bool watch(const std::vector<std::string>& folders, std::string& error);

  // Waits up to `timeoutMs` milliseconds (-1: with no limit, using no
  // processor time meanwhile) for changes in the watched folders and
  // appends them to `events`. False when the time passed with none.
  bool wait(int timeoutMs, std::vector<Event>& events);

 private:
  struct State;
  State* state_;
};

}  // namespace platform
