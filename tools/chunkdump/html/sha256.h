// SHA-256 (FIPS 180-4), for the hashes by which the HTML page's security
// policy allows its own inline script and style.
#pragma once

#include <array>
#include <string_view>

using Sha256Digest = std::array<unsigned char, 32>;

Sha256Digest sha256(std::string_view bytes);
