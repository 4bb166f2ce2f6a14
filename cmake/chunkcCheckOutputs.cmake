# The check that chunkc_add_chunk_file runs before each pack: the chunk
# files the script creates (as chunkc --list-outputs prints them) must be
# those that OUTPUT names, or the build stops with both lists. A file that
# OUTPUT names but no run creates would make the target run on every build;
# one that the script creates but OUTPUT leaves out would not be known to
# the build.
#
# cmake -DCHUNKC=<chunkc> -DTARGET=<target> -DSCRIPT=<script> -DSOURCE_DIR=<dir>
#       -DOUT_DIR=<dir> -DOUTPUTS=<absolute paths> -P chunkcCheckOutputs.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND "${CHUNKC}" --list-outputs --no-warnings --sourcedir "${SOURCE_DIR}"
          --outdir "${OUT_DIR}" -- "${SCRIPT}"
  RESULT_VARIABLE status OUTPUT_VARIABLE listed ERROR_VARIABLE errors)
# Status 1 is an error in the script, which the pack reports in full.
if(NOT status EQUAL 0 AND NOT status EQUAL 1)
  message(FATAL_ERROR "chunkc --list-outputs ${SCRIPT} failed (${status}):\n${errors}")
endif()

# Both lists as normalised absolute paths, each once, sorted; shown relative
# to OUT_DIR where they are in it.
function(normalise out)
  set(paths "")
  foreach(path IN LISTS ARGN)
    file(TO_CMAKE_PATH "${path}" path)
    cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY "${OUT_DIR}" NORMALIZE)
    list(APPEND paths "${path}")
  endforeach()
  list(REMOVE_DUPLICATES paths)
  list(SORT paths)
  set(${out} "${paths}" PARENT_SCOPE)
endfunction()

function(shown out)
  set(names "")
  foreach(path IN LISTS ARGN)
    cmake_path(IS_PREFIX OUT_DIR "${path}" NORMALIZE inside)
    if(inside)
      file(RELATIVE_PATH path "${OUT_DIR}" "${path}")
    endif()
    list(APPEND names "${path}")
  endforeach()
  list(JOIN names ", " names)
  if(names STREQUAL "")
    set(names "none")
  endif()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

string(REPLACE "\n" ";" listed "${listed}")
list(REMOVE_ITEM listed "")
normalise(created ${listed})
normalise(named ${OUTPUTS})
if(NOT created STREQUAL named)
  shown(created_text ${created})
  shown(named_text ${named})
  message(FATAL_ERROR
    "chunkc_add_chunk_file(TARGET ${TARGET}): OUTPUT names ${named_text}, but ${SCRIPT} "
    "creates ${created_text}: OUTPUT must name every chunk file the script creates, and no "
    "other")
endif()
