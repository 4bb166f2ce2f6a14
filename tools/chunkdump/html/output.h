// Where chunkdump --html puts its page: standard output, or a file.
#pragma once

#include <string>
#include <string_view>

#include "chunkfile/record_reader.h"
#include "console/console.h"
#include "html/preview_budget.h"

// Writes the page of the chunk file `name` to standard output, or to the
// file `pagePath` when it is not empty (replacing it). A damaged chunk file
// still gets its page, and is reported as the listing reports it. Returns
// the exit status: 0, or 1 when the file is damaged or the page cannot be
// written.
int writeHtml(Console& console, const std::string& name, chunkfile::Bytes file,
              const std::string& pagePath, const PreviewLimits& limits);
