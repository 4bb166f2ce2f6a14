# Writes OUTPUT, a C++ source that defines pageScript() and pageStyle() (see
# page_assets.h) as the exact bytes of SCRIPT and STYLE. Run as
#   cmake -DSCRIPT=page.js -DSTYLE=page.css -DOUTPUT=page_assets.cpp -P embed_page_assets.cmake
# The bytes go in as a character array rather than a string literal, which
# compilers limit in length (MSVC: 64 KiB) and whose escapes could change them.
foreach(input SCRIPT STYLE OUTPUT)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "embed_page_assets.cmake needs -D${input}=...")
  endif()
endforeach()

function(byte_array path out)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" digits)
  if(digits EQUAL 0)
    message(FATAL_ERROR "${path} is empty")
  endif()
  # Twelve bytes a line: '\x22','\x75',...
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REGEX REPLACE "(('[^']*',){12})" "\\1\n    " bytes "${bytes}")
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

byte_array("${SCRIPT}" script)
byte_array("${STYLE}" style)
get_filename_component(script_name "${SCRIPT}" NAME)
get_filename_component(style_name "${STYLE}" NAME)

set(source "// Made by embed_page_assets.cmake from ${script_name} and ${style_name}: edit those.
#include \"html/page_assets.h\"

namespace {

constexpr char kScript[] = {
    ${script}};
constexpr char kStyle[] = {
    ${style}};

}  // namespace

std::string_view pageScript() {
  return {kScript, sizeof kScript};
}

std::string_view pageStyle() {
  return {kStyle, sizeof kStyle};
}
")
# Written only when it changes, so that an unchanged page compiles nothing.
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${source}" @ONLY)
