// POSIX implementation of the change watch: stamps from stat(), folder
// notifications from inotify on Linux (elsewhere none: callers poll).
#include "platform/change_watch.h"

#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/inotify.h>
#endif

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace platform {
namespace {

std::int64_t nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

FileStamp stampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  FileStamp stamp;
  stamp.exists = true;
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.node = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.modified = nanoseconds(st.st_mtim);
  stamp.changed = nanoseconds(st.st_ctim);
  return stamp;
}

std::vector<std::string> linkChain(const std::string& path) {
  constexpr std::size_t kMaxLinks = 40;  // as the kernel's own limit
  std::vector<std::string> chain;
  std::string at = path;
  while (chain.size() < kMaxLinks) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) break;  // not a link
    std::string next(target, static_cast<std::size_t>(n));
    if (next.front() != '/') {
      const std::size_t slash = at.rfind('/');
      if (slash != std::string::npos) next.insert(0, at.substr(0, slash + 1));
    }
    chain.push_back(next);
    at = std::move(next);
  }
  return chain;
}

std::int64_t stampClockNow() {
  struct timespec now {};
  (void)::clock_gettime(CLOCK_REALTIME, &now);
  return nanoseconds(now);
}

#ifdef __linux__

// What changes an entry: its data written, its metadata (a touch), its
// creation, removal or a rename to or from its name; and the folder itself
// removed or moved away, after which nothing in it is seen any more.
constexpr std::uint32_t kEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                  IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

struct FolderWatch::State {
  int fd = -1;
  int initError = 0;                   // why fd is -1
  std::map<int, std::size_t> folders;  // watch descriptor -> index given to watch()
};

FolderWatch::FolderWatch() : state_(new State) {
  state_->fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (state_->fd == -1) state_->initError = errno;
}

FolderWatch::~FolderWatch() {
  if (state_->fd != -1) (void)::close(state_->fd);
  delete state_;
}

bool FolderWatch::watch(const std::vector<std::string>& folders, std::string& error) {
  State& s = *state_;
  if (s.fd == -1) {
    error =
        std::string("cannot start watching: ") + std::strerror(s.initError) +
        (s.initError == EMFILE ? " (or too many inotify instances: fs.inotify.max_user_instances)"
                               : "");
    return false;
  }
  bool ok = true;
  std::map<int, std::size_t> watched;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    // Adding a folder watched already gives its descriptor again, under
    // whatever spelling: the changes it has queued stay, and two spellings
    // of one folder share it (the first one given names it).
    const int wd = ::inotify_add_watch(s.fd, folders[i].c_str(), kEvents | IN_ONLYDIR);
    if (wd == -1) {
      if (ok) {
        error = "cannot watch folder '" + folders[i] + "': " +
                (errno == ENOSPC ? std::string("too many watches (fs.inotify.max_user_watches)")
                                 : std::string(std::strerror(errno)));
      }
      ok = false;
      continue;
    }
    watched.emplace(wd, i);
  }
  // A folder no longer watched under any spelling.
  for (const auto& [wd, folder] : s.folders) {
    if (!watched.contains(wd)) (void)::inotify_rm_watch(s.fd, wd);
  }
  s.folders = std::move(watched);
  return ok;
}

bool FolderWatch::wait(int timeoutMs, std::vector<Event>& events) {
  State& s = *state_;
  if (s.fd == -1) {
    (void)::poll(nullptr, 0, timeoutMs);
    return false;
  }
  struct pollfd ready {
    s.fd, POLLIN, 0
  };
  const int n = ::poll(&ready, 1, timeoutMs);
  if (n <= 0) return false;
  alignas(struct inotify_event) char buffer[64 * 1024];
  const std::size_t before = events.size();
  for (;;) {
    const ssize_t got = ::read(s.fd, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
      if ((e->mask & IN_Q_OVERFLOW) != 0) {
        // Changes were lost: any folder may hold one.
        for (const auto& [wd, folder] : s.folders) events.push_back({folder, ""});
        continue;
      }
      const auto found = s.folders.find(e->wd);
      if (found == s.folders.end()) continue;
      const bool self = (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0;
      events.push_back({found->second, self || e->len == 0 ? std::string() : std::string(e->name)});
    }
  }
  return events.size() != before;
}

#else

struct FolderWatch::State {};

FolderWatch::FolderWatch() : state_(new State) {}
FolderWatch::~FolderWatch() {
  delete state_;
}

bool FolderWatch::watch(const std::vector<std::string>& folders, std::string& error) {
  if (folders.empty()) return true;
  error = "this system gives no change notifications";
  return false;
}

bool FolderWatch::wait(int timeoutMs, std::vector<Event>& /*events*/) {
  (void)::poll(nullptr, 0, timeoutMs);
  return false;
}

#endif

}  // namespace platform
