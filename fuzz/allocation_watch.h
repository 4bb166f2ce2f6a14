// The largest allocation a fuzzer's input led to, seen through the
// sanitizer's malloc hook, and the stop that prints what went wrong. Shared
// by the fuzzers that bound allocations by the input's size.
#pragma once

#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

struct AllocationWatch {
  bool watching = false;
  std::size_t largest = 0;
};

inline AllocationWatch& watch() {
  static AllocationWatch w;
  return w;
}

inline void onMalloc(const volatile void* /*pointer*/, std::size_t size) {
  AllocationWatch& w = watch();
  if (w.watching && size > w.largest) w.largest = size;
}

inline void onFree(const volatile void* /*pointer*/) {}

// Call from LLVMFuzzerInitialize.
inline void installAllocationWatch() {
  __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
}

// Stops the run with `what`, said by the fuzzer `name`.
[[noreturn]] inline void fail(const char* name, const std::string& what) {
  watch().watching = false;
  (void)std::fprintf(stderr, "%s: %s\n", name, what.c_str());
  std::abort();
}

}  // namespace fuzz
