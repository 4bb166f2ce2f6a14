// ReadAhead: a few worker threads that get the sources a script will open
// into the system's file cache while the statements still work on earlier
// records, so that a cold build waits on the disk's throughput rather than
// on one round trip per source.
//
// It only asks the system to read (platform/file_cache.h): the statements
// still open, check and read every source at its record's turn, so what a
// run prints, writes and opens is the same with it and without it. Its
// failures are silent: the real open at the record's turn reports.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "compiler/source_plan.h"
#include "platform/file_cache.h"
#include "script/script_reader.h"

class ReadAhead {
 public:
  // How far ahead of the record being written the workers may go: at most
  // `files` sources, and at most `bytes` asked for in sources not yet
  // reached (and in any one source), so that a set of sources larger than
  // memory is not pushed out of the cache before its turn.
  struct Window {
    std::size_t files;
    std::uint64_t bytes;
  };
  static constexpr Window kWindow{256, std::uint64_t{128} * 1024 * 1024};

  // Starts one thread that plans the sources of the script that `script`
  // reads (from its start) and `workers` threads that read them ahead. With
  // no workers, or where the system has no read-ahead, it starts nothing.
  ReadAhead(const ScriptReader& script, unsigned workers, Window window = kWindow,
            platform::FileCache& cache = platform::systemFileCache());
  // Stops the threads: each finishes the system call it is in.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The statements are at the '}' at `offset` in the script, whose record
  // opens its source now. The window moves on.
  void reached(std::size_t offset);

 private:
  struct Entry {
    std::size_t offset;
    std::string path;
    std::uint64_t bytesAhead = 0;  // asked for while the entry was ahead
  };
  enum class Place { Ahead, Current, Passed };

  void plan(SourcePlan sources);
  void work();
  // Reads ahead the source of entry `index`, one piece at a time.
  void readAhead(std::size_t index, const std::string& path);
  // Waits until the next piece of entry `index` fits the window; false once
  // the entry is passed (or the threads stop).
  bool reservePiece(std::size_t index, std::uint64_t piece, std::unique_lock<std::mutex>& lock);
  Place placeOf(std::size_t index) const;
  Entry* entry(std::size_t index);

  const Window window_;
  platform::FileCache& cache_;
  const std::size_t batch_;  // sources of room that wake waiting threads

  // Threads wait for work, not for one another: a wake-up costs the
  // statements a system call, so they wake waiters only once there is room
  // for a batch of sources (a few bytes released for a waiting piece).
  std::mutex mutex_;
  std::condition_variable planRoom_;   // the planner waits for room in the window
  std::condition_variable workReady_;  // workers wait for a source or for room
  std::size_t plannerWaiting_ = 0;
  std::size_t workersWaiting_ = 0;  // for a source to take
  std::size_t piecesWaiting_ = 0;   // for room for a piece of a source
  bool stopping_ = false;
  bool planned_ = false;       // the plan reached the end of the script
  std::deque<Entry> entries_;  // from index dropped_ on
  std::size_t dropped_ = 0;    // entries passed and let go
  std::size_t nextToTake_ = 0;
  std::size_t firstAhead_ = 0;  // the first entry the statements have not reached
  std::size_t current_ = 0;     // the entry being written, when hasCurrent_
  bool hasCurrent_ = false;
  std::size_t reachedOffset_ = 0;
  std::uint64_t bytesAhead_ = 0;

  std::vector<std::thread> threads_;
};
