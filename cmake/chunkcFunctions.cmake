# chunkc_add_chunk_file(TARGET <name> SCRIPT <script> OUTPUT <chunk file>...
#                       [SOURCE_DIR <dir>] [OPTIONS <option>...] [HEADER <header>]
#                       [EXCLUDE_FROM_ALL])
#
# Adds the target <name> that packs <script> with chunkc. The script's
# source paths are taken relative to SOURCE_DIR (by default the script's
# folder), its chunk file paths relative to the current binary folder, so
# the source tree is left untouched. OUTPUT names every chunk file the
# script creates (relative paths are in the binary folder too); when the
# script creates others (as chunkc --list-outputs says), the build stops
# with both lists. OPTIONS go to chunkc as they are (--warnings-as-errors,
# --jobs 8), after --quiet, which the function gives. chunkc writes a
# depfile, so the chunk file is packed again exactly when the script or one
# of the files it names changes (or a source it could not find appears).
# WORKING_DIRECTORY is taken as SOURCE_DIR, as it once was.
#
# HEADER also writes <header> (relative paths in the binary folder), a C++
# header that names every record as a constant (chunkc --header); then
# <name> is an interface library to link, which puts the header's folder on
# the include path and builds the chunk files first. chunkc rewrites the
# header only when the ids change, so a repack that keeps them compiles
# nothing again.

# The depfile names absolute paths; let CMake take them as they are.
if(POLICY CMP0116)
  cmake_policy(SET CMP0116 NEW)
endif()

function(chunkc_add_chunk_file)
  cmake_parse_arguments(PARSE_ARGV 0 arg "EXCLUDE_FROM_ALL"
                        "TARGET;SCRIPT;SOURCE_DIR;WORKING_DIRECTORY;HEADER" "OUTPUT;OPTIONS")
  foreach(required TARGET SCRIPT OUTPUT)
    if(NOT arg_${required})
      message(FATAL_ERROR "chunkc_add_chunk_file: ${required} is required")
    endif()
  endforeach()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "chunkc_add_chunk_file: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()

  get_filename_component(script "${arg_SCRIPT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT arg_SOURCE_DIR)
    set(arg_SOURCE_DIR "${arg_WORKING_DIRECTORY}")
  endif()
  if(arg_SOURCE_DIR)
    get_filename_component(sourcedir "${arg_SOURCE_DIR}" ABSOLUTE
                           BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  else()
    get_filename_component(sourcedir "${script}" DIRECTORY)
  endif()
  set(outdir "${CMAKE_CURRENT_BINARY_DIR}")
  set(outputs "")
  foreach(output IN LISTS arg_OUTPUT)
    get_filename_component(output "${output}" ABSOLUTE BASE_DIR "${outdir}")
    list(APPEND outputs "${output}")
  endforeach()
  set(depfile "${CMAKE_CURRENT_BINARY_DIR}/${arg_TARGET}.chunk.d")
  set(check "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/chunkcCheckOutputs.cmake")
  string(REPLACE ";" "$<SEMICOLON>" output_list "${outputs}")
  set(header_option "")
  set(header "")
  if(arg_HEADER)
    get_filename_component(header "${arg_HEADER}" ABSOLUTE BASE_DIR "${outdir}")
    set(header_option --header "${header}")
  endif()
  # chunkc_embed_chunk_file finds the target that packs a chunk file here.
  foreach(output IN LISTS outputs)
    set_property(GLOBAL PROPERTY "chunkc_packed_by:${output}" "${arg_TARGET}")
  endforeach()

  # An absolute --outdir: the depfile then names each chunk file by one
  # absolute path, which CMake maps to the output it knows. The outputs are
  # checked against the script first, on every pack. The header is a
  # byproduct: it keeps its time when its text stays, and the build tools
  # look at it again after the step (Ninja's restat).
  add_custom_command(
    OUTPUT ${outputs}
    BYPRODUCTS ${header}
    COMMAND "${CMAKE_COMMAND}" "-DCHUNKC=$<TARGET_FILE:chunkc::chunkc>" "-DTARGET=${arg_TARGET}"
            "-DSCRIPT=${script}" "-DSOURCE_DIR=${sourcedir}" "-DOUT_DIR=${outdir}"
            "-DOUTPUTS=${output_list}" -P "${check}"
    COMMAND chunkc::chunkc --quiet ${arg_OPTIONS} --depfile "${depfile}" --sourcedir "${sourcedir}"
            --outdir "${outdir}" ${header_option} -- "${script}"
    DEPENDS "${script}" chunkc::chunkc "${check}"
    DEPFILE "${depfile}"
    WORKING_DIRECTORY "${outdir}"
    COMMENT "Packing ${arg_SCRIPT} with chunkc"
    VERBATIM)
  set(exclude "")
  if(arg_EXCLUDE_FROM_ALL)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  if(header)
    add_library(${arg_TARGET} INTERFACE ${exclude} ${outputs} ${header})
    get_filename_component(header_dir "${header}" DIRECTORY)
    target_include_directories(${arg_TARGET} INTERFACE "${header_dir}")
  elseif(arg_EXCLUDE_FROM_ALL)
    add_custom_target(${arg_TARGET} DEPENDS ${outputs})
  else()
    add_custom_target(${arg_TARGET} ALL DEPENDS ${outputs})
  endif()
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/chunkcEmbed.cmake")
