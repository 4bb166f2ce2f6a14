/*
 * Keeps each role's files in a deque with two indexes, one by path and one by a hash of device and
 * node. add reuses the entry of a path already met, so a path seen twice keeps one index, and
 * learn fills in only the first known identity and size. find tries the path first and falls back
 * to identity. A hash hit is confirmed with a full comparison, since two identities can share a
 * key.
 */
#include "compiler/run_files.h"

namespace {

// Identities are compared in full after the hash finds a candidate.
std::uint64_t keyOf(const platform::FileIdentity& identity) {
  // Multiplication binds tighter than XOR: the device is scaled by an odd constant before the node
  // is mixed in, so equal nodes on different devices rarely share a key.
  return identity.device * 0x9e3779b97f4a7c15U ^ identity.node;
}

}  // namespace

std::size_t RunFiles::Files::add(std::string_view path, const platform::FileIdentity& identity,
                                 std::uint64_t size) {
  const auto found = byPath.find(path);
  if (found != byPath.end()) {
    learn(found->second, identity, size);
    return found->second;
  }
  const std::size_t index = files.size();
  files.push_back({std::string(path), {}, 0, false});
  byPath.emplace(files.back().path, index);
  learn(index, identity, size);
  return index;
}

// The first identity and size the run knew of a file are kept: what it saw
// when it first opened it.
void RunFiles::Files::learn(std::size_t index, const platform::FileIdentity& identity,
                            std::uint64_t size) {
  if (!identity.known || files[index].identity.known) return;
  files[index].identity = identity;
  files[index].size = size;
  // emplace leaves an existing key as it is: of two files whose keys collide, only the first is
  // found by identity, the other by path alone.
  byIdentity.emplace(keyOf(identity), index);
}

const RunFile* RunFiles::Files::find(std::string_view path,
                                     const platform::FileIdentity& identity) const {
  if (const auto found = byPath.find(path); found != byPath.end()) return &files[found->second];
  if (!identity.known) return nullptr;
  const auto found = byIdentity.find(keyOf(identity));
  if (found == byIdentity.end() || !files[found->second].identity.is(identity)) return nullptr;
  return &files[found->second];
}

std::size_t RunFiles::addSource(std::string_view path, const platform::FileIdentity& identity,
                                std::uint64_t size) {
  return sources_.add(path, identity, size);
}

void RunFiles::addChunkFile(std::string_view path, const platform::FileIdentity& identity) {
  chunkFiles_.add(path, identity, 0);
}

const RunFile* RunFiles::findChunkFile(std::string_view path,
                                       const platform::FileIdentity& identity) const {
  return chunkFiles_.find(path, identity);
}

const RunFile* RunFiles::findPackedSource(std::string_view path,
                                          const platform::FileIdentity& identity) const {
  const RunFile* source = sources_.find(path, identity);
  // A source the run met but never packed counts as none.
  return source != nullptr && source->packed ? source : nullptr;
}

const RunFile* RunFiles::find(std::string_view path, const platform::FileIdentity& identity) const {
  // An empty path never matches the script by name, so such a lookup goes by identity alone.
  if ((!path.empty() && path == script_.path) || script_.identity.is(identity)) return &script_;
  if (const RunFile* source = sources_.find(path, identity)) return source;
  return chunkFiles_.find(path, identity);
}
