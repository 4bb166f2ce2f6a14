# Installs chunkc into a temporary prefix and builds the codegen consumer
# against it with one generator: a game that finds its records by the
# constants of the header chunkc writes, and programs that carry the pack
# inside (.incbin, and the generated array). Then checks that a repack
# with the same ids compiles nothing that includes the header but relinks
# the programs that embed the pack, that the embedded pack is read with no
# chunk file on disk, and that a game built against an older header is told
# so by the archive.
#
# cmake -DBUILD_DIR=<chunkc build> -DCONSUMER_DIR=<codegen_consumer> -DWORK_DIR=<scratch>
#       -DGENERATOR=<generator> -DCXX_COMPILER=<compiler> -DCXX_FLAGS=<flags>
#       -DEXE_LINKER_FLAGS=<flags> -P codegen_test.cmake
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/package_common.cmake")

# Runs a program and checks what it prints (and that it exits 0 or not).
function(expect_program expected_status expected_output)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  WORKING_DIRECTORY "${WORK_DIR}")
  if(NOT rc EQUAL expected_status OR NOT out STREQUAL expected_output)
    message(FATAL_ERROR "${ARGN} exited ${rc} (expected ${expected_status}), printed:\n${out}"
                        "\nexpected:\n${expected_output}\nstandard error:\n${err}")
  endif()
endfunction()

# Builds and checks which steps ran: each of packing, compiling the game and
# linking the embedding programs is TRUE or FALSE.
function(build_and_expect expect_packing expect_compiling expect_linking)
  run("${CMAKE_COMMAND}" --build "${build}")
  foreach(step packing compiling linking)
    set(${step} FALSE)
  endforeach()
  string(FIND "${output}" "Packing assets.chs with chunkc" at)
  if(NOT at EQUAL -1)
    set(packing TRUE)
  endif()
  string(FIND "${output}" "CMakeFiles/game.dir/game.cpp" at)
  if(NOT at EQUAL -1)
    set(compiling TRUE)
  endif()
  string(FIND "${output}" "Linking CXX executable embedded" at)
  if(NOT at EQUAL -1)
    set(linking TRUE)
  endif()
  if(NOT packing STREQUAL expect_packing OR NOT compiling STREQUAL expect_compiling
     OR NOT linking STREQUAL expect_linking)
    message(FATAL_ERROR "expected packing ${expect_packing}, compiling the game "
                        "${expect_compiling}, linking ${expect_linking}; got ${packing}, "
                        "${compiling}, ${linking}:\n${output}")
  endif()
endfunction()

install_chunkc_and_copy_consumer()
run("${CMAKE_COMMAND}" -S "${source}" -B "${build}" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}")

build_and_expect(TRUE TRUE TRUE)
expect_program(0 "sprites\\hero hero-v1\nlevel level-v1\n" "${build}/game" "${build}/assets.chk")
foreach(program embedded embedded_source)
  expect_program(0 "695 bytes, 2 records: hero-v1 opacity 0.5\n" "${build}/${program}")
endforeach()
build_and_expect(FALSE FALSE FALSE)
file(READ "${build}/assets.h" header)
file(TIMESTAMP "${build}/assets.h" header_time "%Y-%m-%d %H:%M:%S")

# A new picture, the same ids: packed again and linked in again, but the
# header stays as it was, time and all, and the game is not compiled again.
run("${CMAKE_COMMAND}" -E sleep 1.1)
file(WRITE "${source}/art/sprites/hero.bmp" "hero-v2")
build_and_expect(TRUE FALSE TRUE)
file(READ "${build}/assets.h" header_now)
file(TIMESTAMP "${build}/assets.h" header_time_now "%Y-%m-%d %H:%M:%S")
if(NOT header_now STREQUAL header OR NOT header_time_now STREQUAL header_time)
  message(FATAL_ERROR "a repack with the same ids rewrote the header (${header_time} -> "
                      "${header_time_now})")
endif()
build_and_expect(FALSE FALSE FALSE)

# The programs with the pack inside need no chunk file on disk.
file(RENAME "${build}/assets.chk" "${WORK_DIR}/assets.chk.away")
foreach(program embedded embedded_source)
  expect_program(0 "695 bytes, 2 records: hero-v2 opacity 0.5\n" "${build}/${program}")
endforeach()
file(RENAME "${WORK_DIR}/assets.chk.away" "${build}/assets.chk")

# The records in another order: a new header, and the game compiled again.
# The game built against the old header is told the pack no longer
# matches, record by record, rather than reading one record as another.
file(COPY_FILE "${build}/game" "${WORK_DIR}/old_game")
run("${CMAKE_COMMAND}" -E sleep 1.1)
file(WRITE "${source}/assets.chs" "chunk assets.chk {
    data level { file art\\level.dat ; }
    picture sprites\\hero { file art\\sprites\\hero.bmp ; opacity 0.5 ; }
}
")
build_and_expect(TRUE TRUE TRUE)
expect_program(0 "sprites\\hero hero-v2\nlevel level-v1\n" "${build}/game" "${build}/assets.chk")
set(stale ": the header that names it is stale for this chunk file\n")
expect_program(1 "${build}/assets.chk: record 0 is 'level' (data), not 'sprites\\hero' (picture)${stale}${build}/assets.chk: record 1 is 'sprites\\hero' (picture), not 'level' (data)${stale}"
               "${WORK_DIR}/old_game" "${build}/assets.chk")
build_and_expect(FALSE FALSE FALSE)
