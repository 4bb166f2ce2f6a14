# Installs chunkc into a temporary prefix, builds the consumer project
# against it with one generator, then edits its sources one at a time and
# checks that only the chunk file is packed again.
#
# cmake -DBUILD_DIR=<chunkc build> -DCONSUMER_DIR=<consumer> -DWORK_DIR=<scratch>
#       -DGENERATOR=<generator> -DCXX_COMPILER=<compiler> -DCXX_FLAGS=<flags>
#       -DEXE_LINKER_FLAGS=<flags> -P consumer_test.cmake
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/package_common.cmake")

# Builds and checks what ran: expect_packing and expect_compiling are TRUE or FALSE.
function(build_and_expect build expect_packing expect_compiling)
  run("${CMAKE_COMMAND}" --build "${build}")
  string(FIND "${output}" "Packing assets.chs with chunkc" packing)
  string(REGEX MATCH "Building CXX|Linking CXX" compiling "${output}")
  if(NOT packing EQUAL -1)
    set(packed TRUE)
  else()
    set(packed FALSE)
  endif()
  if(compiling)
    set(compiled TRUE)
  else()
    set(compiled FALSE)
  endif()
  if(NOT packed STREQUAL expect_packing OR NOT compiled STREQUAL expect_compiling)
    message(FATAL_ERROR "expected packing ${expect_packing}, compiling ${expect_compiling}; "
                        "got ${packed}, ${compiled}:\n${output}")
  endif()
endfunction()

# A build whose chunkc run reports an error fails, every time until the
# error is gone, with `reported` in its log.
function(build_and_expect_failure build reported)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc EQUAL 0)
    message(FATAL_ERROR "expected the build to fail:\n${out}")
  endif()
  string(FIND "${out}" "${reported}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected the build to report '${reported}':\n${out}")
  endif()
endfunction()

# Changes the script to `text` at a time the build sees as later.
function(edit_script text)
  run("${CMAKE_COMMAND}" -E sleep 1.1)
  file(WRITE "${source}/assets.chs" "${text}")
endfunction()

function(expect_in_chunk_file chunk_file text)
  file(READ "${chunk_file}" bytes HEX)
  string(HEX "${text}" wanted)
  string(FIND "${bytes}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${chunk_file} does not hold '${text}'")
  endif()
endfunction()

install_chunkc_and_copy_consumer()
run("${CMAKE_COMMAND}" -S "${source}" -B "${build}" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}")

build_and_expect("${build}" TRUE TRUE)
expect_in_chunk_file("${build}/assets.chk" "hero-v1")
# The game reads it with the installed reader library.
run("${build}/game" "${build}/assets.chk")
if(NOT output STREQUAL "hero 1 hero-v1\nlevel 0 level-v1\n")
  message(FATAL_ERROR "the game read:\n${output}")
endif()
build_and_expect("${build}" FALSE FALSE)

# Past the file system's time resolution, so the edit is seen as newer.
run("${CMAKE_COMMAND}" -E sleep 1.1)
file(WRITE "${source}/art/hero image.bmp" "hero-v2")
build_and_expect("${build}" TRUE FALSE)
expect_in_chunk_file("${build}/assets.chk" "hero-v2")
build_and_expect("${build}" FALSE FALSE)

run("${CMAKE_COMMAND}" -E sleep 1.1)
file(WRITE "${source}/level.dat" "level-v2")
build_and_expect("${build}" TRUE FALSE)
expect_in_chunk_file("${build}/assets.chk" "level-v2")

# A source that is missing fails the build until it exists.
run("${CMAKE_COMMAND}" -E sleep 1.1)
file(READ "${source}/assets.chs" script)
string(REPLACE "data level" "data extra { file extra.bin ; }\n    data level" script "${script}")
file(WRITE "${source}/assets.chs" "${script}")
build_and_expect_failure("${build}" "extra.bin : unable to open file")
build_and_expect_failure("${build}" "extra.bin : unable to open file")
file(WRITE "${source}/extra.bin" "extra-v1")
build_and_expect("${build}" TRUE FALSE)
expect_in_chunk_file("${build}/assets.chk" "extra-v1")
expect_in_chunk_file("${build}/assets.chk" "level-v2")
build_and_expect("${build}" FALSE FALSE)

# OPTIONS reach chunkc: --warnings-as-errors fails the build at a warning.
file(READ "${source}/assets.chs" script)
edit_script("${script}compress\n")
build_and_expect_failure("${build}" "error: 'compress' is no statement and is skipped")
edit_script("${script}")
build_and_expect("${build}" TRUE FALSE)
build_and_expect("${build}" FALSE FALSE)

# A script that creates other chunk files than OUTPUT names fails the build,
# naming both lists, until they agree again.
edit_script("${script}chunk more.chk { data m { file level.dat ; } }\n")
build_and_expect_failure("${build}" "chunkc_add_chunk_file(TARGET game_assets): OUTPUT names "
                                    "assets.chk, but ${source}/assets.chs creates assets.chk, "
                                    "more.chk: OUTPUT must name every chunk file")
build_and_expect_failure("${build}" "creates assets.chk, more.chk")
edit_script("${script}")
build_and_expect("${build}" TRUE FALSE)
build_and_expect("${build}" FALSE FALSE)

# The source tree holds what it held, and the one source added to it.
file(GLOB_RECURSE left LIST_DIRECTORIES false RELATIVE "${source}" "${source}/*" "${source}/.*")
list(SORT left)
set(expected "CMakeLists.txt;art/hero image.bmp;assets.chs;extra.bin;level.dat;main.cpp")
if(NOT left STREQUAL expected)
  message(FATAL_ERROR "the build left the source tree holding: ${left}")
endif()
