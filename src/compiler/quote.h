// How messages name a text from the script or a file name: 'TEXT'.
#pragma once

#include <string>
#include <string_view>

inline std::string quote(std::string_view text) {
  std::string result = "'";
  result.append(text);
  result.push_back('\'');
  return result;
}
