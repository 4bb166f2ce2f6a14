#include "report.h"

#include "display_text.h"

void reportError(Console& console, std::string_view text) {
  std::string line = "chunkdump: error: ";
  line.append(text);
  line.push_back('\n');
  console.err(line);
}

// A file's name comes from the command line, which any bytes may reach (a
// name read from a listing, say): it is shown as a terminal may show it.
void reportFileError(Console& console, std::string_view file, std::string_view text) {
  std::string line = terminalText(file);
  line.append(": ");
  line.append(text);
  reportError(console, line);
}
