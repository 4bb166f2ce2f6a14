# Installs chunkc into a temporary prefix and builds a C program against its
# shared reader library twice: with CMake (chunkc::chunkfile_shared) and with
# the C compiler alone, given the flags that pkg-config prints. Both read the
# chunk file that the installed chunkc packs. Then the C++ game, from
# pkg-config's flags alone: built to C++17 its first error names C++20;
# built to C++20 it reads the same chunk file.
#
# cmake -DBUILD_DIR=<chunkc build> -DCONSUMER_DIR=<c_consumer>
#       -DSHARED_DIR=<consumer, for its sources> -DWORK_DIR=<scratch>
#       -DC_COMPILER=<compiler> -DC_FLAGS=<flags> -DEXE_LINKER_FLAGS=<flags>
#       -DCXX_COMPILER=<compiler> -DCXX_FLAGS=<flags>
#       -DPKG_CONFIG=<pkg-config or empty> -P c_consumer_test.cmake
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/package_common.cmake")

set(expected "hero 1 hero-v1\nlevel 0 level-v1\nhero opacity 0.50\n")
function(expect_game_reads program)
  if(ARGC GREATER 1)
    set(expected "${ARGV1}")
  endif()
  run(${program} "${build}/assets.chk")
  if(NOT output STREQUAL expected)
    message(FATAL_ERROR "${program} read:\n${output}")
  endif()
endfunction()

install_chunkc_and_copy_consumer()
file(COPY "${SHARED_DIR}/assets.chs" "${SHARED_DIR}/level.dat" "${SHARED_DIR}/art"
     DESTINATION "${source}")
run("${CMAKE_COMMAND}" -S "${source}" -B "${build}" -G Ninja "-DCMAKE_PREFIX_PATH=${prefix}"
    "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_C_FLAGS=${C_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}")
run("${CMAKE_COMMAND}" --build "${build}")
expect_game_reads("${build}/game")

if(NOT PKG_CONFIG)
  message(STATUS "pkg-config not found: the build from its flags is skipped")
  return()
endif()
pkg_config_dir(pc_dir)
set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
run("${PKG_CONFIG}" --cflags --libs chunkfile)
set(pc_flags "${output}")
separate_arguments(flags UNIX_COMMAND "${pc_flags}")
separate_arguments(build_flags UNIX_COMMAND "${C_FLAGS} ${EXE_LINKER_FLAGS}")
run("${C_COMPILER}" -std=c99 -Wall -Wextra -Wpedantic -Werror ${build_flags} "${source}/main.c"
    ${flags} -o "${WORK_DIR}/game_from_pkg_config")
# Installed under a prefix of its own, the library is found as any would be
# there: through the loader's search path.
string(REGEX MATCH "-L([^ \n]+)" libdir "${pc_flags}")
set(ENV{LD_LIBRARY_PATH} "${CMAKE_MATCH_1}")
expect_game_reads("${WORK_DIR}/game_from_pkg_config")

# The C++ game from the same flags: the shared library holds the C++
# interface too. Below C++20 the headers say first what they need.
separate_arguments(cxx_build_flags UNIX_COMMAND "${CXX_FLAGS} ${EXE_LINKER_FLAGS}")
execute_process(
  COMMAND "${CXX_COMPILER}" -std=c++17 ${cxx_build_flags} "${SHARED_DIR}/main.cpp" ${flags}
          -o "${WORK_DIR}/cxx17_game"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
# The first error the compiler reports is the one that says what to do.
string(REGEX MATCH "error: [^\n]*" first_error "${out}")
if(rc EQUAL 0 OR NOT first_error MATCHES
   "the chunkfile C\\+\\+ headers need C\\+\\+20: compile with -std=c\\+\\+20")
  message(FATAL_ERROR "built to C++17, the game drew (${rc}):\n${out}")
endif()
run("${CXX_COMPILER}" -std=c++20 -Wall -Wextra -Wpedantic -Werror ${cxx_build_flags}
    "${SHARED_DIR}/main.cpp" ${flags} -o "${WORK_DIR}/cxx_game_from_pkg_config")
expect_game_reads("${WORK_DIR}/cxx_game_from_pkg_config" "hero 1 hero-v1\nlevel 0 level-v1\n")
