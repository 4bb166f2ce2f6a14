// Names in a depfile as make reads them. make takes a name in a rule for a
// wildcard where it holds '*', '?' or '[': where the wildcard matches files,
// the rule names those instead; where it matches none, the name stays as it
// is written. '%' in a target makes the rule a pattern rule. ninja reads the
// names of a depfile as they are, but ends a name at '*' and '?'.
#pragma once

#include <string>
#include <string_view>

#include "platform/disk.h"

// Whether make would read `path` (absolute, with '/' between folders) as a
// wildcard that matches files other than itself: a name with '[' that has
// such matches on the disk now. Names without '[' never do here: '*' and
// '?' are never written.
bool matchesOtherFiles(platform::Disk& disk, std::string_view path);

// Why `path` was left out of the depfile, for the warning that says so.
std::string whyLeftOut(std::string_view path);
