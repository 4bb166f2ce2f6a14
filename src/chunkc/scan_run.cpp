/*
 * Sends the script that scanScript builds to standard output, or to request.scriptFile when one is
 * named, and reports a failed write through diagnostics.
 */
#include "chunkc/scan_run.h"

#include <optional>
#include <string>

#include "compiler/quote.h"

void runScan(const ScanRequest& request, platform::Disk& disk, Console& console,
             Diagnostics& diagnostics) {
  const std::optional<std::string> script = scanScript(disk, request, diagnostics);
  // Without a script, nothing is printed or written.
  if (!script) return;
  if (request.scriptFile.empty()) {
    console.out(*script);
    return;
  }
  bool written = false;
  std::string error;
  if (!platform::replaceWithTextIfChanged(disk, request.scriptFile, *script, written, error))
    diagnostics.error("cannot write the script " + quote(request.scriptFile) + ": " + error);
}
