// POSIX implementation of the process layer.
#include "platform/process.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// The path an interrupted run removes: the process's one piece of global
// state, as a signal handler can reach nothing else. It is copied in
// advance into the buffer that is not published, then published at once,
// so that the handler only ever sees a whole path.
char cleanupPaths[2][PATH_MAX];
std::atomic<const char*> cleanupPath{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

// Only async-signal-safe calls: unlink and _exit.
void onInterrupt(int signal) {
  if (const char* path = cleanupPath.load()) (void)::unlink(path);
  ::_exit(128 + signal);
}

}  // namespace

void openStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this one, as the ones below are open.
    // Where even /dev/null cannot be opened there is nothing better to do.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    (void)opened;
  }
}

void exitOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  (void)::sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) (void)::sigaddset(&action.sa_mask, signal);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    (void)::sigaction(signal, &action, nullptr);
  }
}

void removeOnInterrupt(const char* path) {
  if (path == nullptr || std::strlen(path) >= PATH_MAX) {
    cleanupPath.store(nullptr);
    return;
  }
  char* buffer = cleanupPath.load() == cleanupPaths[0] ? cleanupPaths[1] : cleanupPaths[0];
  std::strcpy(buffer, path);
  cleanupPath.store(buffer);
}

void endForClosedOutput() {
  if (const char* path = cleanupPath.load()) (void)::unlink(path);
  (void)::signal(SIGPIPE, SIG_DFL);
  sigset_t pipe;
  (void)::sigemptyset(&pipe);
  (void)::sigaddset(&pipe, SIGPIPE);
  (void)::sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
  (void)::raise(SIGPIPE);
  // Not reached, but where the signal could not end the process.
  // cppcheck-suppress unreachableCode
  ::_exit(128 + SIGPIPE);
}

void ignoreWriteSignals() {
  // Cannot fail for these signals and this disposition.
  (void)::signal(SIGPIPE, SIG_IGN);
  (void)::signal(SIGXFSZ, SIG_IGN);
}

// POSIX streams have no text mode.
void useBinaryStandardStreams() {}

const char* rawCommandLine() {
  return nullptr;
}

}  // namespace platform
