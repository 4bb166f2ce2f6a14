#include "read_ahead/read_ahead.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace {

// The planner looks at this many tokens between looks at whether to stop, so
// that a long script without records does not hold up the end of the run.
constexpr std::size_t kTokensBetweenChecks = 4096;

// The planner reads the script no further than this ahead of the last
// record the statements reached. Were it to read a script with few records
// to its end, the script would be read twice over on two cores, which made
// long scripts slower (docs/performance.md).
constexpr std::size_t kMostScriptAhead = std::size_t{1024} * 1024;

// After this many cached sources in a row the workers pass over sources,
// twice as many (plus one) after each further cached one, at most
// kMostPassedOver. On a warm cache a worker then looks at about one source
// in 64; on a cold one at every source.
constexpr std::size_t kCachedBeforePassingOver = 16;
constexpr std::size_t kMostPassedOver = 63;

// When the first this many sources the workers look at are all in the
// cache already, the sources are taken to be warm, and the read-ahead ends:
// a warm run then pays for a few looks, not for two threads working beside
// the statements all along.
constexpr std::size_t kFirstSourcesWhenWarm = 16;

}  // namespace

ReadAhead::ReadAhead(const ScriptReader& script, unsigned workers, platform::Disk& disk,
                     RecordSink& next, std::string sourceDir, Window window)
    : window_(window),
      disk_(disk),
      next_(next),
      sourceDir_(std::move(sourceDir)),
      batch_(std::max<std::size_t>(1, window.files / 8)) {
  if (workers == 0 || !disk.readsAhead()) return;
  try {
    threads_.reserve(workers + 1);
    threads_.emplace_back(&ReadAhead::plan, this, SourcePlan(script.fromStart()));
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back(&ReadAhead::work, this);
  } catch (const std::system_error&) {
    // The system would not start one more thread. The run reads nothing
    // ahead then, as a failure in a worker goes unreported too.
    stop();
  }
}

ReadAhead::~ReadAhead() {
  stop();
}

void ReadAhead::stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  roomToPlan_.notify_all();
  workToDo_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void ReadAhead::reached(std::size_t offset) {
  if (threads_.empty() || warm_.load(std::memory_order_relaxed)) return;
  reachedOffset_.store(offset);
  ++reachedSinceWake_;
  const bool wakeWorkers = waitingForBytes_.load() != 0;
  const bool wakePlanner =
      plannerWaiting_.load() != 0 &&
      (reachedSinceWake_ >= batch_ || offset - offsetAtWake_ >= kMostScriptAhead / 2);
  if (!wakeWorkers && !wakePlanner) return;
  // Taken and let go so that no waiter is between its look at the offset
  // and its wait.
  { const std::lock_guard<std::mutex> lock(mutex_); }
  if (wakePlanner) {
    reachedSinceWake_ = 0;
    offsetAtWake_ = offset;
    roomToPlan_.notify_one();
  }
  if (wakeWorkers) workToDo_.notify_all();
}

void ReadAhead::dropReached() {
  const std::size_t reachedOffset = reachedOffset_.load();
  while (!entries_.empty() && entries_.front().offset <= reachedOffset) {
    bytesAhead_ -= entries_.front().bytesAsked;
    entries_.pop_front();
    ++dropped_;
  }
}

bool ReadAhead::isAhead(std::size_t index) const {
  return index >= dropped_ && entries_[index - dropped_].offset > reachedOffset_.load();
}

void ReadAhead::plan(SourcePlan sources) {
  for (;;) {
    const std::optional<PlannedSource> source = sources.next(kTokensBetweenChecks);
    std::unique_lock<std::mutex> lock(mutex_);
    // Planned no further than the window reaches.
    if (!sources.ended()) {
      waitUntil(lock, roomToPlan_, plannerWaiting_, [&] {
        dropReached();
        return entries_.size() < window_.files &&
               sources.position() <= reachedOffset_.load() + kMostScriptAhead;
      });
    }
    if (source) {
      // No '}' that opens a source stands at offset 0, where nothing is
      // reached yet; one the statements are at or past is no use.
      if (!stopping_ && source->offset > reachedOffset_.load()) {
        entries_.push_back({source->offset, platform::pathUnder(sourceDir_, source->path.c_str())});
        // Workers that pass over cached sources wait for one further on.
        const bool wake = waitingForSource_.load() != 0 && nextToTake_ < plannedCount();
        lock.unlock();
        if (wake) workToDo_.notify_one();
        continue;
      }
    }
    if (stopping_ || sources.ended()) {
      planned_ = true;
      lock.unlock();
      workToDo_.notify_all();
      return;
    }
  }
}

bool ReadAhead::hasSourceToTake() {
  dropReached();
  nextToTake_ = std::max(nextToTake_, dropped_);
  while (nextToTake_ < plannedCount() && !isAhead(nextToTake_)) ++nextToTake_;
  return nextToTake_ < plannedCount();
}

void ReadAhead::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // The plan holds no more sources than the window's: each may be taken
    // while there are bytes to spare.
    if (stopping_) return;
    if (!hasSourceToTake()) {
      if (planned_) return;
      waitUntil(lock, workToDo_, waitingForSource_, [&] { return hasSourceToTake() || planned_; });
      continue;
    }
    if (bytesAhead_ >= window_.bytes) {
      waitUntil(lock, workToDo_, waitingForBytes_, [&] {
        dropReached();
        return bytesAhead_ < window_.bytes;
      });
      continue;
    }
    const std::size_t index = nextToTake_++;
    nextToTake_ += skip_;
    const std::string path = entries_[index - dropped_].path;
    lock.unlock();
    readAhead(index, path);
    lock.lock();
  }
}

void ReadAhead::readAhead(std::size_t index, const std::string& path) {
  // Failures are dropped on purpose: the real open at the record's turn
  // reports them.
  std::string ignored;
  const std::optional<platform::OpenedFile> opened = disk_.openToReadAhead(path, ignored);
  if (!opened) return;
  const platform::File& file = opened->file;
  const std::uint64_t size = opened->size;
  // A small source is looked up before it is asked for; a large one is
  // asked for anyway, at little cost beside its reading.
  const bool small = size <= platform::kReadAheadPiece;
  const bool cached = small && disk_.isCached(file, 0);
  std::unique_lock<std::mutex> lock(mutex_);
  if (small) noteWhetherCached(cached);
  if (cached) return;
  const std::uint64_t limit = std::min(size, window_.perSource);
  for (std::uint64_t asked = 0; asked < limit;) {
    const std::uint64_t piece = std::min(platform::kReadAheadPiece, limit - asked);
    if (!reservePiece(index, piece, lock)) return;
    lock.unlock();
    (void)disk_.startReading(file, asked, piece, ignored);
    asked += piece;
    lock.lock();
  }
}

void ReadAhead::noteWhetherCached(bool cached) {
  if (!cached) {
    cachedInARow_ = 0;
    skip_ = 0;
    everUncached_ = true;
    return;
  }
  ++cachedInARow_;
  if (!everUncached_ && cachedInARow_ == kFirstSourcesWhenWarm) {
    stopping_ = true;
    warm_.store(true);
    roomToPlan_.notify_all();
    workToDo_.notify_all();
  } else if (cachedInARow_ >= kCachedBeforePassingOver) {
    skip_ = std::min(kMostPassedOver, skip_ * 2 + 1);
  }
}

bool ReadAhead::reservePiece(std::size_t index, std::uint64_t piece,
                             std::unique_lock<std::mutex>& lock) {
  // A piece is taken when nothing else is ahead even if it alone overfills
  // the window, or such a source could never start.
  waitUntil(lock, workToDo_, waitingForBytes_, [&] {
    dropReached();
    return !isAhead(index) || bytesAhead_ + piece <= window_.bytes || bytesAhead_ == 0;
  });
  if (stopping_ || !isAhead(index)) return false;
  bytesAhead_ += piece;
  entries_[index - dropped_].bytesAsked += piece;
  return true;
}
