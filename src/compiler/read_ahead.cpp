#include "compiler/read_ahead.h"

#include <algorithm>

namespace {

// The planner looks at this many tokens between looks at whether to stop, so
// that a long script without records does not hold up the end of the run.
constexpr std::size_t kTokensBetweenChecks = 4096;

}  // namespace

ReadAhead::ReadAhead(const ScriptReader& script, unsigned workers, Window window,
                     platform::FileCache& cache)
    : window_(window), cache_(cache), batch_(std::max<std::size_t>(1, window.files / 8)) {
  if (workers == 0 || !platform::readAheadAvailable()) return;
  threads_.reserve(workers + 1);
  threads_.emplace_back(&ReadAhead::plan, this, SourcePlan(script.fromStart()));
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back(&ReadAhead::work, this);
}

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  planRoom_.notify_all();
  workReady_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ReadAhead::reached(std::size_t offset) {
  if (threads_.empty()) return;
  bool wakePlanner = false;
  bool wakeWorkers = false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    reachedOffset_ = offset;
    hasCurrent_ = false;
    bool released = false;
    // Every entry up to this '}' is reached: what was asked for it leaves
    // the window, and only the one this '}' opens is still of use.
    while (!entries_.empty() && entries_.front().offset <= offset) {
      const Entry& front = entries_.front();
      released = released || front.bytesAhead != 0;
      bytesAhead_ -= front.bytesAhead;
      if (front.offset == offset) {
        hasCurrent_ = true;
        current_ = dropped_;
      }
      entries_.pop_front();
      ++dropped_;
    }
    firstAhead_ = dropped_;
    wakePlanner = plannerWaiting_ != 0 && entries_.size() + batch_ <= window_.files;
    wakeWorkers =
        piecesWaiting_ != 0 ||
        (workersWaiting_ != 0 && (released || firstAhead_ + window_.files >= nextToTake_ + batch_));
  }
  if (wakePlanner) planRoom_.notify_one();
  if (wakeWorkers) workReady_.notify_all();
}

ReadAhead::Place ReadAhead::placeOf(std::size_t index) const {
  if (hasCurrent_ && index == current_) return Place::Current;
  return index < firstAhead_ ? Place::Passed : Place::Ahead;
}

ReadAhead::Entry* ReadAhead::entry(std::size_t index) {
  return index < dropped_ ? nullptr : &entries_[index - dropped_];
}

void ReadAhead::plan(SourcePlan sources) {
  PlannedSource source;
  for (;;) {
    const bool found = sources.next(source, kTokensBetweenChecks);
    std::unique_lock<std::mutex> lock(mutex_);
    if (found) {
      // Planned no further than the window reaches.
      ++plannerWaiting_;
      planRoom_.wait(lock, [&] { return stopping_ || entries_.size() < window_.files; });
      --plannerWaiting_;
      // No '}' that opens a source stands at offset 0, where nothing is
      // reached yet; one the statements have passed already is no use.
      if (!stopping_ && source.offset > reachedOffset_) {
        entries_.push_back({source.offset, std::move(source.path)});
        const bool wake = workersWaiting_ != 0;
        lock.unlock();
        if (wake) workReady_.notify_all();
        continue;
      }
    }
    if (stopping_ || sources.ended()) {
      planned_ = true;
      lock.unlock();
      workReady_.notify_all();
      return;
    }
  }
}

void ReadAhead::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    nextToTake_ = std::max(nextToTake_, firstAhead_);
    const std::size_t planned = dropped_ + entries_.size();
    if (stopping_ || (planned_ && nextToTake_ >= planned)) return;
    // The plan holds no more sources than the window's: all it holds may be taken.
    if (nextToTake_ == planned || bytesAhead_ >= window_.bytes) {
      ++workersWaiting_;
      workReady_.wait(lock);
      --workersWaiting_;
      continue;
    }
    const std::size_t index = nextToTake_++;
    const std::string path = entry(index)->path;
    lock.unlock();
    readAhead(index, path);
    lock.lock();
  }
}

void ReadAhead::readAhead(std::size_t index, const std::string& path) {
  // Failures are dropped on purpose: the real open at the record's turn
  // reports them.
  platform::File file;
  std::uint64_t size = 0;
  std::string ignored;
  if (!cache_.openRegular(path.c_str(), file, size, ignored)) return;
  const std::uint64_t limit = std::min(size, window_.bytes);
  std::unique_lock<std::mutex> lock(mutex_);
  for (std::uint64_t asked = 0; asked < limit;) {
    const std::uint64_t piece = std::min(platform::kReadAheadPiece, limit - asked);
    if (!reservePiece(index, piece, lock)) return;
    lock.unlock();
    (void)cache_.startReading(file, asked, piece, ignored);
    asked += piece;
    lock.lock();
  }
}

bool ReadAhead::reservePiece(std::size_t index, std::uint64_t piece,
                             std::unique_lock<std::mutex>& lock) {
  for (;;) {
    if (stopping_) return false;
    switch (placeOf(index)) {
      case Place::Passed: return false;
      case Place::Current: return true;  // being read by the statements: no longer ahead
      case Place::Ahead:
        // A piece is taken when nothing else is ahead even if it alone
        // overfills the window, or such a source could never start.
        if (bytesAhead_ + piece <= window_.bytes || bytesAhead_ == 0) {
          bytesAhead_ += piece;
          entry(index)->bytesAhead += piece;
          return true;
        }
        ++piecesWaiting_;
        workReady_.wait(lock);
        --piecesWaiting_;
    }
  }
}
