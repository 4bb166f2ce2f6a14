// runProgram on POSIX: fork, redirect, exec; no shell.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace test {

// The child's standard output and error go to files in a scratch folder, and the parent reads
// those files after the child ends; argv points into argvText, which must outlive execv.
RunResult runProgram(const std::string& binary, const std::vector<std::string>& args,
                     const fs::path& dir, const std::function<void()>& inChild) {
  TempDir capture;
  const fs::path outPath = capture.path() / "stdout";
  const fs::path errPath = capture.path() / "stderr";
  std::vector<std::string> argvText = {binary};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(argvText.size() + 1);
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  RunResult result;
  pid_t pid = fork();
  // In the child, any failure to redirect, change folder or exec ends it with status 127 through
  // _exit, which skips atexit handlers and stream flushes copied from the parent.
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0)
      _exit(127);
    if (inChild) inChild();
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid) {
    // A child killed by a signal reports 128 plus the signal number, as shells do; if fork or
    // waitpid fails, status stays -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

}  // namespace test
