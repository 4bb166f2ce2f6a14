# chunkc_add_chunk_file(TARGET <name> SCRIPT <script> OUTPUT <chunk file>...
#                       [WORKING_DIRECTORY <dir>] [EXCLUDE_FROM_ALL])
#
# Adds the target <name> that packs <script> with chunkc. chunkc runs in
# WORKING_DIRECTORY (by default the script's folder): the script's source
# and chunk file paths are relative to it, and so is a relative OUTPUT.
# OUTPUT names every chunk file the script creates. chunkc writes a depfile,
# so the chunk file is packed again exactly when the script or one of the
# files it names changes (or a source it could not find appears).

# The depfile names absolute paths; let CMake take them as they are.
if(POLICY CMP0116)
  cmake_policy(SET CMP0116 NEW)
endif()

function(chunkc_add_chunk_file)
  cmake_parse_arguments(PARSE_ARGV 0 arg "EXCLUDE_FROM_ALL" "TARGET;SCRIPT;WORKING_DIRECTORY"
                        "OUTPUT")
  foreach(required TARGET SCRIPT OUTPUT)
    if(NOT arg_${required})
      message(FATAL_ERROR "chunkc_add_chunk_file: ${required} is required")
    endif()
  endforeach()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "chunkc_add_chunk_file: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()

  get_filename_component(script "${arg_SCRIPT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(arg_WORKING_DIRECTORY)
    get_filename_component(workdir "${arg_WORKING_DIRECTORY}" ABSOLUTE
                           BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  else()
    get_filename_component(workdir "${script}" DIRECTORY)
  endif()
  set(outputs "")
  foreach(output IN LISTS arg_OUTPUT)
    get_filename_component(output "${output}" ABSOLUTE BASE_DIR "${workdir}")
    list(APPEND outputs "${output}")
  endforeach()
  set(depfile "${CMAKE_CURRENT_BINARY_DIR}/${arg_TARGET}.chunk.d")

  add_custom_command(
    OUTPUT ${outputs}
    COMMAND chunkc::chunkc --depfile "${depfile}" -- "${script}"
    DEPENDS "${script}" chunkc::chunkc
    DEPFILE "${depfile}"
    WORKING_DIRECTORY "${workdir}"
    COMMENT "Packing ${arg_SCRIPT} with chunkc"
    VERBATIM)
  if(arg_EXCLUDE_FROM_ALL)
    add_custom_target(${arg_TARGET} DEPENDS ${outputs})
  else()
    add_custom_target(${arg_TARGET} ALL DEPENDS ${outputs})
  endif()
endfunction()
