// The file operations that writing a chunk file takes, behind an interface,
// so that a test can make any of them fail at any byte, on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file.h"

namespace platform {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // As the functions of the same names in platform/file.h.
  virtual bool createOutput(const std::string& path, OutputFile& output, std::string& error) = 0;
  virtual bool readSome(const File& file, void* buffer, std::size_t capacity, std::size_t& got,
                        std::string& error) = 0;
  virtual bool writeAll(const File& file, const ConstBuffer* pieces, std::size_t count,
                        std::string& error) = 0;
  virtual bool truncateTo(const File& file, std::uint64_t size, std::string& error) = 0;
  virtual bool commitOutput(OutputFile& output, bool& closed, std::string& error) = 0;
  virtual void discardOutput(OutputFile& output) = 0;
};

// The system's own operations. Tests derive from it to fail one of them.
class SystemFileSystem : public FileSystem {
 public:
  bool createOutput(const std::string& path, OutputFile& output, std::string& error) override;
  bool readSome(const File& file, void* buffer, std::size_t capacity, std::size_t& got,
                std::string& error) override;
  bool writeAll(const File& file, const ConstBuffer* pieces, std::size_t count,
                std::string& error) override;
  bool truncateTo(const File& file, std::uint64_t size, std::string& error) override;
  bool commitOutput(OutputFile& output, bool& closed, std::string& error) override;
  void discardOutput(OutputFile& output) override;
};

// The one SystemFileSystem that writers use unless given another. It holds
// no state.
FileSystem& systemFileSystem();

}  // namespace platform
