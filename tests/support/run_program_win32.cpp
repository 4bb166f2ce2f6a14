// runProgram on Windows: CreateProcessA with the standard streams redirected
// to files; no shell.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace test {
namespace {

// A file the child process inherits as one of its standard streams.
HANDLE inheritableOutput(const fs::path& path) {
  SECURITY_ATTRIBUTES inherit{};
  inherit.nLength = sizeof inherit;
  inherit.bInheritHandle = TRUE;
  return CreateFileA(path.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                     0, nullptr);
}

}  // namespace

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const fs::path& dir, const std::function<void()>& inChild) {
  RunResult result;
  if (inChild) {
    ADD_FAILURE() << "Windows cannot run code in the child before the program starts";
    return result;
  }
  TempDir capture;
  const fs::path outPath = capture.path() / "stdout";
  const fs::path errPath = capture.path() / "stderr";
  const std::string binary = fs::path(program).make_preferred().string();
  // chunkc takes everything after the program name as it is, so the
  // arguments are joined with single spaces and never quoted.
  std::string commandLine = "\"" + binary + "\"";
  for (const std::string& a : args) commandLine += " " + a;

  HANDLE out = inheritableOutput(outPath);
  HANDLE err = inheritableOutput(errPath);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const std::string workingDir = dir.string();
  const bool started = out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
                       CreateProcessA(binary.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, workingDir.c_str(), &startup, &process);
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
  if (!started) {
    ADD_FAILURE() << "cannot start " << commandLine << ": error " << GetLastError();
    return result;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  if (GetExitCodeProcess(process.hProcess, &status)) result.status = static_cast<int>(status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

}  // namespace test
