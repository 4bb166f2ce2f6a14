// Windows implementation of the change watch: stamps from the file's
// attributes, folder notifications from FindFirstChangeNotification, which
// say that something in a folder changed but not what.
#include "platform/change_watch.h"

#include <map>
#include <string>
#include <vector>

#include "platform/win32_error.h"

namespace platform {
namespace {

// FILETIME counts 100-nanosecond steps.
std::int64_t nanoseconds(const FILETIME& t) {
  const std::uint64_t steps =
      (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return static_cast<std::int64_t>(steps) * 100;
}

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                           FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE |
                           FILE_NOTIFY_CHANGE_ATTRIBUTES;

}  // namespace

FileStamp stampOf(const std::string& path) {
  // Opened for no access at all, which no share mode refuses (a folder too,
  // with backup semantics), to learn which file it is as well.
  HANDLE handle =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL known = GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  if (!known) return {};
  FileStamp stamp;
  stamp.exists = true;
  stamp.device = info.dwVolumeSerialNumber;
  stamp.node = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  stamp.modified = nanoseconds(info.ftLastWriteTime);
  stamp.changed = nanoseconds(info.ftCreationTime);
  return stamp;
}

std::vector<std::string> linkChain(const std::string& /*path*/) {
  return {};  // chunkc opens links as the system resolves them; none are followed here
}

std::int64_t stampClockNow() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return nanoseconds(now);
}

struct FolderWatch::State {
  std::map<std::string, HANDLE> handles;  // folder -> its change notification
  std::vector<HANDLE> waitable;           // in the order of the folders given
  std::vector<std::size_t> folders;       // the folder index of each waitable handle
};

FolderWatch::FolderWatch() : state_(new State) {}

FolderWatch::~FolderWatch() {
  for (const auto& [folder, handle] : state_->handles) FindCloseChangeNotification(handle);
  delete state_;
}

bool FolderWatch::watch(const std::vector<std::string>& folders, std::string& error) {
  State& s = *state_;
  bool ok = true;
  std::map<std::string, HANDLE> handles;
  s.waitable.clear();
  s.folders.clear();
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (handles.contains(folders[i])) continue;
    // One wait covers at most MAXIMUM_WAIT_OBJECTS handles.
    if (s.waitable.size() == MAXIMUM_WAIT_OBJECTS) {
      if (ok) error = "cannot watch more than 64 folders at once";
      ok = false;
      break;
    }
    HANDLE handle = INVALID_HANDLE_VALUE;
    const auto kept = s.handles.find(folders[i]);
    if (kept != s.handles.end()) {
      handle = kept->second;
      s.handles.erase(kept);
    } else {
      handle = FindFirstChangeNotificationA(folders[i].c_str(), FALSE, kChanges);
    }
    if (handle == INVALID_HANDLE_VALUE) {
      if (ok) error = "cannot watch folder '" + folders[i] + "': " + win32ErrorText(GetLastError());
      ok = false;
      continue;
    }
    handles[folders[i]] = handle;
    s.waitable.push_back(handle);
    s.folders.push_back(i);
  }
  for (const auto& [folder, handle] : s.handles) FindCloseChangeNotification(handle);
  s.handles = std::move(handles);
  return ok;
}

bool FolderWatch::wait(int timeoutMs, std::vector<Event>& events) {
  State& s = *state_;
  const DWORD timeout = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  if (s.waitable.empty()) {
    Sleep(timeout);
    return false;
  }
  const auto count = static_cast<DWORD>(s.waitable.size());
  DWORD result = WaitForMultipleObjects(count, s.waitable.data(), FALSE, timeout);
  const std::size_t before = events.size();
  // Every folder signalled now, not only the first (a folder that changes
  // all the time cannot keep the others waiting).
  for (DWORD n = 0; n < count && result < WAIT_OBJECT_0 + count; ++n) {
    const std::size_t i = result - WAIT_OBJECT_0;
    events.push_back({s.folders[i], ""});
    FindNextChangeNotification(s.waitable[i]);
    result = WaitForMultipleObjects(count, s.waitable.data(), FALSE, 0);
  }
  return events.size() != before;
}

}  // namespace platform
