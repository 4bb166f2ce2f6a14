// chunkc --scan: the script of a folder, printed or written to its file.
#pragma once

#include "compiler/diagnostics.h"
#include "console/console.h"
#include "platform/disk.h"
#include "scan/scan_script.h"

// Prints the script of request.folder on standard output, or writes it to
// request.scriptFile, replaced whole and only when its text changed. A scan
// that reports an error prints and writes nothing.
void runScan(const ScanRequest& request, platform::Disk& disk, Console& console,
             Diagnostics& diagnostics);
