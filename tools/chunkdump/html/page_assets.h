// The HTML page's one stylesheet and one script, inline in the page: the
// exact bytes of page.css and page.js, embedded at build time by
// embed_page_assets.cmake. The page's security policy allows exactly these
// texts, by their SHA-256.
#pragma once

#include <string_view>

std::string_view pageStyle();
std::string_view pageScript();
