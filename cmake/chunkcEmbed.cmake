# chunkc_embed_chunk_file(TARGET <target> CHUNK_FILE <chunk file> NAME <name>
#                         [METHOD INCBIN|SOURCE])
#
# Links the chunk file into <target>, a program or library, and gives its
# sources the header <chunkc_embedded/NAME.h> with
#
#   std::span<const unsigned char> chunkc_embedded::NAME();
#
# the chunk file's bytes in the program's read-only data, for
# chunkfile::Archive::openImage: the game reads its pack without a file on
# disk. A relative CHUNK_FILE is taken from the current binary folder, as
# chunkc_add_chunk_file's OUTPUT is; a chunk file that chunkc_add_chunk_file
# packs is packed before <target> is built. <target> is built again (one
# small object, then the link) whenever the chunk file changes.
#
# METHOD INCBIN (the default with GCC and Clang, for ELF and for the COFF of
# MinGW) has the assembler copy the file in with .incbin: the compiler never
# sees its bytes, so a pack of any size costs about what copying it costs.
# METHOD SOURCE (the default elsewhere: MSVC has no .incbin) writes the
# bytes into a generated C++ array at build time, which the compiler then
# reads: fine for packs of a few MiB, slow for large ones.

function(chunkc_embed_chunk_file)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;CHUNK_FILE;NAME;METHOD" "")
  foreach(required TARGET CHUNK_FILE NAME)
    if(NOT arg_${required})
      message(FATAL_ERROR "chunkc_embed_chunk_file: ${required} is required")
    endif()
  endforeach()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "chunkc_embed_chunk_file: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_NAME MATCHES "^[A-Za-z][A-Za-z0-9_]*$" OR arg_NAME MATCHES "__")
    message(FATAL_ERROR "chunkc_embed_chunk_file: NAME '${arg_NAME}' is no C++ name of letters, "
                        "digits and single '_' that starts with a letter")
  endif()
  if(NOT arg_METHOD)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC"
       AND NOT APPLE)
      set(arg_METHOD INCBIN)
    else()
      set(arg_METHOD SOURCE)
    endif()
  endif()
  if(NOT arg_METHOD MATCHES "^(INCBIN|SOURCE)$")
    message(FATAL_ERROR "chunkc_embed_chunk_file: METHOD is INCBIN or SOURCE, not '${arg_METHOD}'")
  endif()

  get_filename_component(chunk "${arg_CHUNK_FILE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/chunkc_embedded/${arg_TARGET}")
  set(NAME "${arg_NAME}")
  get_filename_component(CHUNK_FILE_NAME "${chunk}" NAME)
  file(CONFIGURE OUTPUT "${dir}/include/chunkc_embedded/${arg_NAME}.h" CONTENT [=[
// Made by chunkc_embed_chunk_file: the chunk file @CHUNK_FILE_NAME@, linked into the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" const unsigned char chunkc_embedded_@NAME@_data[];
extern "C" const std::uint64_t chunkc_embedded_@NAME@_size;

namespace chunkc_embedded {

// The bytes of @CHUNK_FILE_NAME@, in the program's read-only data: open them
// with chunkfile::Archive::openImage (or chunkfile_open_memory).
inline std::span<const unsigned char> @NAME@() noexcept {
  return {chunkc_embedded_@NAME@_data, static_cast<std::size_t>(chunkc_embedded_@NAME@_size)};
}

}  // namespace chunkc_embedded
]=] @ONLY)

  set(source "${dir}/${arg_NAME}.cpp")
  if(arg_METHOD STREQUAL "INCBIN")
    if(chunk MATCHES "[\"\\\n]")
      message(FATAL_ERROR "chunkc_embed_chunk_file: the assembler cannot be given the path "
                          "'${chunk}': it holds a quote, a backslash or a line break")
    endif()
    set(CHUNK_PATH "${chunk}")
    # The assembler reads the file; the compiler only passes the statement
    # on, so the object is made in about the time the copy takes.
    file(CONFIGURE OUTPUT "${source}" CONTENT [=[
// Made by chunkc_embed_chunk_file: @CHUNK_FILE_NAME@ copied in by the assembler.
// (It includes nothing, so that it compiles in no time.)

#define CHUNKC_TEXT_OF(x) #x
#define CHUNKC_TEXT(x) CHUNKC_TEXT_OF(x)
// A C name as the assembler sees it: "_name" where the system's C names
// take a '_' in front.
#define CHUNKC_SYMBOL(name) CHUNKC_TEXT(__USER_LABEL_PREFIX__) name
#define CHUNKC_DATA CHUNKC_SYMBOL("chunkc_embedded_@NAME@_data")
#define CHUNKC_SIZE CHUNKC_SYMBOL("chunkc_embedded_@NAME@_size")

#if defined(__ELF__)
// Hidden: a shared library's own copy, never another module's.
#define CHUNKC_SECTION_START ".pushsection .rodata.chunkc_embedded_@NAME@,\"a\"\n"
#define CHUNKC_SECTION_END ".popsection\n"
#define CHUNKC_LOCAL(name) ".hidden " name "\n"
#elif defined(_WIN32)
#define CHUNKC_SECTION_START ".section .rdata,\"dr\"\n"
#define CHUNKC_SECTION_END ".text\n"
#define CHUNKC_LOCAL(name) ""
#else
#error "chunkc_embed_chunk_file METHOD INCBIN makes ELF and COFF objects only: use METHOD SOURCE"
#endif

__asm__(CHUNKC_SECTION_START
        ".balign 16\n"
        ".globl " CHUNKC_DATA "\n" CHUNKC_LOCAL(CHUNKC_DATA)
        CHUNKC_DATA ":\n"
        ".incbin \"@CHUNK_PATH@\"\n"
        ".Lchunkc_embedded_@NAME@_end:\n"
        ".balign 8\n"
        ".globl " CHUNKC_SIZE "\n" CHUNKC_LOCAL(CHUNKC_SIZE)
        CHUNKC_SIZE ":\n"
        ".quad .Lchunkc_embedded_@NAME@_end - " CHUNKC_DATA "\n"
        CHUNKC_SECTION_END);
]=] @ONLY)
    # The assembler's input: the object is made again when it changes.
    set_source_files_properties("${source}" PROPERTIES OBJECT_DEPENDS "${chunk}")
  else()
    add_custom_command(
      OUTPUT "${source}"
      COMMAND "${CMAKE_COMMAND}" "-DCHUNK_FILE=${chunk}" "-DNAME=${arg_NAME}" "-DOUTPUT=${source}"
              -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/chunkcEmbedSource.cmake"
      DEPENDS "${chunk}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/chunkcEmbedSource.cmake"
      COMMENT "Writing ${CHUNK_FILE_NAME} as a C++ array"
      VERBATIM)
  endif()
  target_sources(${arg_TARGET} PRIVATE "${source}")
  target_include_directories(${arg_TARGET} PRIVATE "${dir}/include")
  target_compile_features(${arg_TARGET} PRIVATE cxx_std_20)
  get_property(packer GLOBAL PROPERTY "chunkc_packed_by:${chunk}")
  if(packer)
    add_dependencies(${arg_TARGET} ${packer})
  endif()
endfunction()
