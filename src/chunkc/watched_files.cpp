#include "chunkc/watched_files.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>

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

void WatchedFiles::addSpot(
    const std::string& path, std::size_t file, std::vector<std::string>& folders,
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t>& byIdentity,
    std::map<std::string, std::size_t>& bySpelling) {
  const std::string folder = folderOf(path);
  // One folder however spelt, where the system tells which folder it is;
  // by its spelling where it cannot (it does not exist yet, say).
  const platform::FileStamp stamp = platform::stampOf(folder);
  const std::size_t next = folders.size();
  const bool known = stamp.exists && (stamp.device != 0 || stamp.node != 0);
  const std::size_t index =
      known ? byIdentity.emplace(std::make_pair(stamp.device, stamp.node), next).first->second
            : bySpelling.emplace(folder, next).first->second;
  if (index == next) {
    folders.push_back(folder);
    filesInFolder_.emplace_back();
  }
  bySpot_.emplace(std::make_pair(index, nameOf(path)), file);
  std::vector<std::size_t>& inFolder = filesInFolder_[index];
  if (std::find(inFolder.begin(), inFolder.end(), file) == inFolder.end()) inFolder.push_back(file);
}

bool WatchedFiles::watch(std::vector<FileToWatch> files, std::string& error) {
  // Each file once, in the order given.
  std::unordered_set<std::string> seen;
  files_.clear();
  for (FileToWatch& file : files) {
    if (seen.insert(file.path).second) files_.push_back(std::move(file));
  }
  std::vector<std::string> folders;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> byIdentity;
  std::map<std::string, std::size_t> bySpelling;
  bySpot_.clear();
  filesInFolder_.clear();
  stamps_.clear();
  for (std::size_t i = 0; i < files_.size(); ++i) {
    addSpot(files_[i].path, i, folders, byIdentity, bySpelling);
    // An edit of the file a link names shows in that file's folder.
    for (const std::string& linked : platform::linkChain(files_[i].path))
      addSpot(linked, i, folders, byIdentity, bySpelling);
    stamps_.push_back(platform::stampOf(files_[i].path));
  }
  polling_ = !folders_.watch(folders, error);
  return !polling_;
}

const std::string* WatchedFiles::changedSince(std::int64_t since) const {
  const std::int64_t now = platform::stampClockNow();
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const platform::FileStamp& stamp = stamps_[i];
    if (!stamp.exists) continue;
    // A time after now is a file dated ahead (unpacked from an archive, say),
    // not one written during the run: it would rebuild for ever. A file
    // copied in with its old time of writing (cp -p, tar, rsync -t) has a
    // new time of change, or is another file.
    const bool written = stamp.modified >= since && stamp.modified <= now;
    const bool changed = stamp.changed >= since && stamp.changed <= now;
    const FileToWatch& file = files_[i];
    const bool replaced =
        file.seen.known && (stamp.device != file.seen.device || stamp.node != file.seen.node ||
                            stamp.size != file.seenSize);
    if (written || changed || replaced) return &file.path;
  }
  return nullptr;
}

std::size_t WatchedFiles::stampChanged(std::size_t folder) const {
  if (folder != kNone) {
    for (const std::size_t i : filesInFolder_[folder]) {
      if (!(platform::stampOf(files_[i].path) == stamps_[i])) return i;
    }
    return kNone;
  }
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (!(platform::stampOf(files_[i].path) == stamps_[i])) return i;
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
    const auto found = bySpot_.find({event.folder, event.name});
    if (found != bySpot_.end()) return found->second;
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
  waitForQuiet(quietMs);
  return files_[first].path;
}

void WatchedFiles::waitForQuiet(unsigned quietMs) {
  // Any further change in the folders (or, polling, in the stamps) starts
  // the quiet time again, until the cap in time.
  const auto cap =
      std::chrono::steady_clock::now() + kMostQuietTimes * std::chrono::milliseconds(quietMs);
  std::vector<platform::FolderWatch::Event> events;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        cap - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    events.clear();
    const bool more =
        folders_.wait(static_cast<int>(std::min<long long>(quietMs, left.count())), events);
    if (more) continue;
    if (!polling_) return;
    std::vector<platform::FileStamp> now;
    now.reserve(files_.size());
    for (const FileToWatch& file : files_) now.push_back(platform::stampOf(file.path));
    if (now == stamps_) return;
    stamps_ = std::move(now);
  }
}
