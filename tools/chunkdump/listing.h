// Listing a chunk file's records: as an aligned table or as JSON.
#pragma once

#include <string_view>

#include "chunkfile/record_reader.h"
#include "console/console.h"

// Each returns the exit status: 0 when the whole file was read, 1 when it
// stopped at a malformed record (reported on standard error, after the
// records before it were listed).
int listRecords(Console& console, std::string_view name, chunkfile::Bytes file);
int listRecordsAsJson(Console& console, std::string_view name, chunkfile::Bytes file);
