// ReadAhead: a few worker threads that get the sources a script will open
// into the system's file cache while the statements still work on earlier
// records, so that a cold build waits on the disk's throughput rather than
// on one round trip per source.
//
// It stands between the statements and the output: every record passes
// through it on its way, which tells it how far the statements are. It
// only asks the system to read (platform::Disk's file cache calls): the
// output still opens, checks and reads every source at its record's turn,
// so what a run prints, writes and opens is the same with it and without
// it. Its failures are silent: the real open at the record's turn reports.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "compiler/record_sink.h"
#include "platform/disk.h"
#include "read_ahead/source_plan.h"
#include "script/script_reader.h"

class ReadAhead final : public RecordSink {
 public:
  // How far ahead of the record being written the workers may go: at most
  // `files` sources, and at most `bytes` asked for in the sources not yet
  // reached, so that a set of sources larger than memory is not pushed out
  // of the cache before its turn. Of each source they ask for its first
  // `perSource` bytes at most: the statements' own reads of a longer one
  // make the system read ahead in large requests by itself, which asking
  // for more only competed with (docs/performance.md).
  struct Window {
    std::size_t files;
    std::uint64_t bytes;
    std::uint64_t perSource;
  };
  static constexpr Window kWindow{256, std::uint64_t{128} * 1024 * 1024,
                                  std::uint64_t{1024} * 1024};

  // Starts one thread that plans the sources of the script that `script`
  // reads (from its start) and `workers` threads that read them ahead
  // through `disk`; records pass on to `next`. With no workers, or where the
  // system has no read-ahead, it starts nothing. Relative source paths are
  // taken from `sourceDir`, as the output takes them (see
  // platform::pathUnder).
  ReadAhead(const ScriptReader& script, unsigned workers, platform::Disk& disk, RecordSink& next,
            std::string sourceDir, Window window = kWindow);
  // Stops the threads: each finishes the system call it is in.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  void startChunkFile(std::string_view name, std::size_t at) override {
    next_.startChunkFile(name, at);
  }
  bool endRecord(const EndedRecord& record) override {
    reached(record.at);
    return next_.endRecord(record);
  }
  void closeChunkFile(std::size_t at) override { next_.closeChunkFile(at); }

  // The statements are at the '}' at `offset` in the script, whose record
  // opens its source now; the window moves on. Called on every record, it
  // takes no lock unless threads wait for room: a lock the statements share
  // with the workers would make them wait whenever a worker holding it is
  // descheduled, which on a busy machine costs more than reading ahead saves.
  void reached(std::size_t offset);

 private:
  struct Entry {
    std::size_t offset;
    std::string path;  // as openSource takes it
    std::uint64_t bytesAsked = 0;
  };

  // Stops the threads and waits for each.
  void stop();
  void plan(SourcePlan sources);
  void work();
  // Reads ahead the source of entry `index`, one piece at a time.
  void readAhead(std::size_t index, const std::string& path);
  // Waits until the next piece of entry `index` fits the window; false once
  // the statements have reached the entry (or the threads stop).
  bool reservePiece(std::size_t index, std::uint64_t piece, std::unique_lock<std::mutex>& lock);

  // With the lock held:
  // Lets go of the entries the statements have reached: what was asked for
  // them leaves the window.
  void dropReached();
  // Whether the statements have not reached entry `index` yet.
  bool isAhead(std::size_t index) const;
  std::size_t plannedCount() const { return dropped_ + entries_.size(); }
  // Skips the entries that are no longer ahead; true when there is one to
  // take.
  bool hasSourceToTake();
  void noteWhetherCached(bool cached);
  // Waits on `wake` until `ready` or stopping. `waiting` counts the thread
  // as a waiter before `ready` is first asked, so that the statements, which
  // look at the count without the lock, never miss it.
  template <typename Ready>
  void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                 std::atomic<std::size_t>& waiting, Ready ready) {
    ++waiting;
    while (!stopping_ && !ready()) wake.wait(lock);
    --waiting;
  }

  const Window window_;
  platform::Disk& disk_;
  RecordSink& next_;
  const std::string sourceDir_;
  // Sources that the statements pass before the planner, waiting for room,
  // is woken (or half the script it may read ahead).
  const std::size_t batch_;

  // Written by the statements only.
  std::atomic<std::size_t> reachedOffset_{0};
  std::size_t reachedSinceWake_ = 0;
  std::size_t offsetAtWake_ = 0;
  // Who waits for what. Each wake-up costs system calls, so each thread is
  // woken only by what it waits for: the planner by room in the window
  // (once a batch of sources is free), a worker by a source planned for it
  // to take, or, while the window is full of bytes, by every record.
  std::mutex mutex_;
  std::condition_variable roomToPlan_;
  std::condition_variable workToDo_;
  std::atomic<std::size_t> plannerWaiting_{0};
  std::atomic<std::size_t> waitingForSource_{0};
  std::atomic<std::size_t> waitingForBytes_{0};
  bool stopping_ = false;
  bool planned_ = false;       // the plan reached the end of the script
  std::deque<Entry> entries_;  // from index dropped_ on
  std::size_t dropped_ = 0;    // entries reached and let go
  std::size_t nextToTake_ = 0;
  std::uint64_t bytesAhead_ = 0;
  // Sources found in the cache already: asking for them costs system calls
  // and gains nothing, so a run of them makes the workers pass over ever
  // more of the next sources, and one that is not cached stops that. When
  // the first sources are all cached, the read-ahead ends (warm_).
  std::size_t cachedInARow_ = 0;
  std::size_t skip_ = 0;
  bool everUncached_ = false;
  std::atomic<bool> warm_{false};

  std::vector<std::thread> threads_;
};
