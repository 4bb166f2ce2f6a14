// The HTML page's one stylesheet and one script, inline in the page. The
// page's security policy allows exactly these texts, by their SHA-256.
#pragma once

#include <string_view>

std::string_view pageStyle();
std::string_view pageScript();
