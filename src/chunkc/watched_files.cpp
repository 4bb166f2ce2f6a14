#include "chunkc/watched_files.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "platform/file.h"

namespace {

// The folder a path names its file in, as a path that can be watched.
std::string folderOf(const std::string& path) {
  std::string folder = platform::folderPart(path);
  if (folder.empty()) return ".";
  // Its last separator goes, but for a root's ("/", "C:\") or a drive's.
  const bool root = folder.size() == 1 || (folder.size() == 3 && folder[1] == ':');
  if (!root && folder.back() != ':') folder.pop_back();
  return folder;
}

std::string nameOf(const std::string& path) {
  return path.substr(platform::folderPart(path).size());
}

}  // namespace

bool WatchedFiles::watch(std::vector<std::string> paths, std::string& error) {
  // Each file once, in the order given.
  std::unordered_set<std::string> seen;
  paths_.clear();
  for (std::string& path : paths) {
    if (seen.insert(path).second) paths_.push_back(std::move(path));
  }
  std::vector<std::string> folders;
  std::map<std::string, std::size_t> folderIndex;
  folderOfPath_.clear();
  byName_.clear();
  stamps_.clear();
  for (std::size_t i = 0; i < paths_.size(); ++i) {
    const std::string folder = folderOf(paths_[i]);
    const auto [at, added] = folderIndex.emplace(folder, folders.size());
    if (added) folders.push_back(folder);
    folderOfPath_.push_back(at->second);
    byName_.emplace(std::make_pair(at->second, nameOf(paths_[i])), i);
    stamps_.push_back(platform::stampOf(paths_[i]));
  }
  polling_ = !folders_.watch(folders, error);
  return !polling_;
}

const std::string* WatchedFiles::writtenSince(std::int64_t since) const {
  const std::int64_t now = platform::stampClockNow();
  for (std::size_t i = 0; i < paths_.size(); ++i) {
    const platform::FileStamp& stamp = stamps_[i];
    // A time after now is a file dated ahead (unpacked from an archive, say),
    // not one written during the run: it would rebuild for ever.
    if (stamp.exists && stamp.modified >= since && stamp.modified <= now) return &paths_[i];
  }
  return nullptr;
}

std::size_t WatchedFiles::stampChanged(std::size_t folder) const {
  for (std::size_t i = 0; i < paths_.size(); ++i) {
    if (folder != kNone && folderOfPath_[i] != folder) continue;
    if (!(platform::stampOf(paths_[i]) == stamps_[i])) return i;
  }
  return kNone;
}

std::size_t WatchedFiles::changedFile(const std::vector<platform::FolderWatch::Event>& events) {
  for (const platform::FolderWatch::Event& event : events) {
    if (event.name.empty()) {
      // The system does not say which entry changed: the stamps do.
      const std::size_t changed = stampChanged(event.folder);
      if (changed != kNone) return changed;
      continue;
    }
    const auto found = byName_.find({event.folder, event.name});
    if (found != byName_.end()) return found->second;
  }
  return polling_ ? stampChanged(kNone) : kNone;
}

const std::string& WatchedFiles::waitForChange(unsigned quietMs) {
  std::vector<platform::FolderWatch::Event> events;
  std::size_t first = kNone;
  while (first == kNone) {
    events.clear();
    (void)folders_.wait(polling_ ? kPollInterval : -1, events);
    first = changedFile(events);
  }
  // Wait for quiet: any further change in the folders (or, polling, in the
  // stamps) starts the quiet time again.
  const int quiet = static_cast<int>(quietMs);
  for (unsigned times = 0; times < kMostQuietTimes; ++times) {
    events.clear();
    const bool more = folders_.wait(quiet, events);
    if (!more && !polling_) break;
    if (!more) {
      std::vector<platform::FileStamp> now;
      now.reserve(paths_.size());
      for (const std::string& path : paths_) now.push_back(platform::stampOf(path));
      if (now == stamps_) break;
      stamps_ = std::move(now);
    }
  }
  return paths_[first];
}
