// What looks wrong in a chunk file, record by record, as the HTML page
// marks it: a picture drawn invisible, an id used more than once, a
// property whose bytes a record of the other kind wrote.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "chunkfile/record_reader.h"

// Records with each mark.
struct MarkCounts {
  std::size_t invisible = 0;
  std::size_t duplicated = 0;
  std::size_t carried = 0;
};

class RecordMarks {
 public:
  // Takes the records in file order, each once.
  void add(const chunkfile::Record& record);

  // The marks of a record added before, in words, each starting with its name:
  // "invisible: ...", "duplicated id: ...", "carried: ...".
  std::vector<std::string> of(const chunkfile::Record& record) const;

  MarkCounts counts() const;

 private:
  struct Image {
    std::size_t index = 0;
    std::string bytes;  // the property image
  };
  std::string carriedFrom(const chunkfile::Record& record) const;

  std::map<std::string, std::vector<std::size_t>, std::less<>> ids_;
  // For each record, the carried-property words, "" when none; they need
  // the records before it, which are only at hand while adding.
  std::vector<std::string> carried_;
  std::vector<bool> invisible_;
  // The images of the last record of each kind and, for each, of the last
  // record of the same kind before the other kind's last.
  Image lastPicture_, lastWave_, pictureBeforeWave_, waveBeforePicture_;
  bool seenPicture_ = false;
  bool seenWave_ = false;
};
