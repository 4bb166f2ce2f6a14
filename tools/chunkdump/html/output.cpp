#include "html/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>

#include "html/page.h"
#include "report.h"

namespace fs = std::filesystem;

namespace {

// Why the last call failed, as the system words it; stdio need not say.
std::string lastError() {
  return errno != 0 ? std::strerror(errno) : "the system did not take all of it";
}

// The page file: written piece by piece; the first failure is kept and
// ends the writing.
class PageFile {
 public:
  PageFile() = default;
  ~PageFile() {
    if (file_ != nullptr) (void)std::fclose(file_);  // only after a failure, already reported
  }
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  bool open(const std::string& path) {
    errno = 0;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) error_ = lastError();
    return file_ != nullptr;
  }

  void write(std::string_view piece) {
    if (file_ == nullptr || !error_.empty()) return;
    errno = 0;
    if (std::fwrite(piece.data(), 1, piece.size(), file_) != piece.size()) error_ = lastError();
  }

  // Closes the file; false when it was not open, or any write or the close
  // failed.
  bool close() {
    std::FILE* file = file_;
    file_ = nullptr;
    errno = 0;
    if (file != nullptr && std::fclose(file) != 0 && error_.empty()) error_ = lastError();
    return file != nullptr && error_.empty();
  }

  const std::string& error() const { return error_; }

 private:
  std::FILE* file_ = nullptr;
  std::string error_;
};

// Whether `path` names the chunk file itself: writing the page there would
// cut the file short while it is being read.
bool isSameFile(const std::string& path, const std::string& chunkFile) {
  std::error_code ec;  // a page that does not exist yet is no chunk file
  return fs::equivalent(path, chunkFile, ec) && !ec;
}

// Writes the whole page to the sink it is given.
using PageWriter = std::function<void(const PageSink&)>;

// Writes the page into the file at `path`. A page cut short by a failed
// write is removed, if it is a plain file, rather than left half written.
bool writePageFile(Console& console, const std::string& path, const PageWriter& page) {
  PageFile file;
  if (!file.open(path)) {
    reportFileError(console, path, "cannot write: " + file.error());
    return false;
  }
  page([&file](std::string_view piece) { file.write(piece); });
  if (file.close()) return true;
  reportFileError(console, path, "cannot write: " + file.error());
  std::error_code ec;
  if (fs::is_regular_file(path, ec) && !fs::remove(path, ec)) {
    reportFileError(console, path, "cannot remove the partial page: " + ec.message());
  }
  return false;
}

}  // namespace

int writeHtml(Console& console, const std::string& name, chunkfile::Bytes file,
              const std::string& pagePath, const PreviewLimits& limits) {
  bool wellFormed = true;
  chunkfile::ReadError damage;
  const PageWriter page = [&](const PageSink& sink) {
    wellFormed = writeHtmlPage(name, file, limits, sink, damage);
  };
  if (pagePath.empty()) {
    page([&console](std::string_view piece) { console.out(piece); });
  } else if (isSameFile(pagePath, name)) {
    reportFileError(console, pagePath, "is the chunk file being shown; not overwritten");
    return 1;
  } else if (!writePageFile(console, pagePath, page)) {
    return 1;
  }
  if (wellFormed) return 0;
  reportFileError(console, name, damage.message());
  return 1;
}
