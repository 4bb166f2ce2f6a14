#include "report.h"

void reportError(Console& console, std::string_view text) {
  std::string line = "chunkdump: error: ";
  line.append(text);
  line.push_back('\n');
  console.err(line);
}

void reportFileError(Console& console, std::string_view file, std::string_view text) {
  std::string line(file);
  line.append(": ");
  line.append(text);
  reportError(console, line);
}
