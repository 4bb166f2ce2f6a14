# Writes OUTPUT, a C++ source that defines the bytes of CHUNK_FILE as the
# array and size that <chunkc_embedded/NAME.h> declares: the fallback of
# chunkc_embed_chunk_file for compilers without .incbin. Run as
#   cmake -DCHUNK_FILE=assets.chk -DNAME=assets -DOUTPUT=assets.cpp -P chunkcEmbedSource.cmake
foreach(input CHUNK_FILE NAME OUTPUT)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "chunkcEmbedSource.cmake needs -D${input}=...")
  endif()
endforeach()

file(READ "${CHUNK_FILE}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
# Sixteen bytes a line: 0x43,0x48,... (CMake's expressions have no {16}).
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
get_filename_component(name "${CHUNK_FILE}" NAME)
if(size EQUAL 0)
  set(bytes "0")
  set(length 1)
else()
  set(length ${size})
endif()
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT [=[
// Made by chunkc_embed_chunk_file from @name@ (@size@ bytes): a C++ array,
// for compilers without .incbin.
#include "chunkc_embedded/@NAME@.h"

extern "C" alignas(16) const unsigned char chunkc_embedded_@NAME@_data[@length@] = {
    @bytes@};
extern "C" const std::uint64_t chunkc_embedded_@NAME@_size = @size@;
]=] @ONLY)
