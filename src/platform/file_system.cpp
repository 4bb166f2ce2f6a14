/*
 * Forwards each operation of the FileSystem interface to the platform free function of the same
 * name, so SystemFileSystem adds only virtual dispatch, and systemFileSystem hands out one shared
 * instance.
 */
#include "platform/file_system.h"

namespace platform {

bool SystemFileSystem::createOutput(const std::string& path, OutputFile& output,
                                    std::string& error) {
  // The platform:: qualifier is needed because an unqualified name would find this member first
  // and recurse instead of reaching the free function.
  return platform::createOutput(path, output, error);
}

bool SystemFileSystem::readSome(const File& file, void* buffer, std::size_t capacity,
                                std::size_t& got, std::string& error) {
  return platform::readSome(file, buffer, capacity, got, error);
}

bool SystemFileSystem::writeAll(const File& file, const ConstBuffer* pieces, std::size_t count,
                                std::string& error) {
  return platform::writeAll(file, pieces, count, error);
}

bool SystemFileSystem::truncateTo(const File& file, std::uint64_t size, std::string& error) {
  return platform::truncateTo(file, size, error);
}

bool SystemFileSystem::commitOutput(OutputFile& output, bool& closed, std::string& error) {
  return platform::commitOutput(output, closed, error);
}

void SystemFileSystem::discardOutput(OutputFile& output) {
  platform::discardOutput(output);
}

FileSystem& systemFileSystem() {
  static SystemFileSystem files;
  return files;
}

}  // namespace platform
