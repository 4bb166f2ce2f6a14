# Installs chunkc into a temporary prefix and builds a Meson project against
# it: a custom_target packs its assets (out of the source tree, with a
# depfile), and its game reads them with the reader library that pkg-config
# finds. Then edits a source, and touches the script, and checks that only the
# chunk file is packed again, and that nothing is packed when nothing changed.
#
# cmake -DBUILD_DIR=<chunkc build> -DCONSUMER_DIR=<meson_consumer>
#       -DSHARED_DIR=<consumer, for its sources> -DWORK_DIR=<scratch>
#       -DMESON=<meson> -DCXX_COMPILER=<compiler> -DCXX_FLAGS=<flags>
#       -DEXE_LINKER_FLAGS=<flags> -P meson_test.cmake
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/package_common.cmake")

install_chunkc_and_copy_consumer()
file(COPY "${SHARED_DIR}/main.cpp" "${SHARED_DIR}/assets.chs" "${SHARED_DIR}/level.dat"
          "${SHARED_DIR}/art" DESTINATION "${source}")

use_installed_chunkc_for_meson()
run("${MESON}" setup "${build}" "${source}")

meson_compile_and_expect(TRUE TRUE)
run("${build}/game" "${build}/assets.chk")
if(NOT output STREQUAL "hero 1 hero-v1\nlevel 0 level-v1\n")
  message(FATAL_ERROR "the game read:\n${output}")
endif()
meson_compile_and_expect(FALSE FALSE)

# Past the file system's time resolution, so the edit is seen as newer.
run("${CMAKE_COMMAND}" -E sleep 1.1)
file(WRITE "${source}/art/hero image.bmp" "hero-v2")
meson_compile_and_expect(TRUE FALSE)
run("${build}/game" "${build}/assets.chk")
if(NOT output STREQUAL "hero 1 hero-v2\nlevel 0 level-v1\n")
  message(FATAL_ERROR "the game read, after the edit:\n${output}")
endif()
meson_compile_and_expect(FALSE FALSE)

# A touched script packs again too.
run("${CMAKE_COMMAND}" -E sleep 1.1)
file(TOUCH "${source}/assets.chs")
meson_compile_and_expect(TRUE FALSE)
meson_compile_and_expect(FALSE FALSE)

# The source tree holds what it held.
file(GLOB_RECURSE left LIST_DIRECTORIES false RELATIVE "${source}" "${source}/*" "${source}/.*")
list(SORT left)
set(expected "art/hero image.bmp;assets.chs;level.dat;main.cpp;meson.build")
if(NOT left STREQUAL expected)
  message(FATAL_ERROR "the build left the source tree holding: ${left}")
endif()
