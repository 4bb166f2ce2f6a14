# Installs chunkc into a temporary prefix and builds the Meson form of the
# codegen consumer, as the README shows it: the game finds its records by
# the constants of the header chunkc writes, and a new picture packs again
# without compiling the game again.
#
# cmake -DBUILD_DIR=<chunkc build> -DCONSUMER_DIR=<meson_codegen_consumer>
#       -DSHARED_DIR=<codegen_consumer> -DWORK_DIR=<scratch> -DMESON=<meson>
#       -DCXX_COMPILER=<compiler> -DCXX_FLAGS=<flags> -DEXE_LINKER_FLAGS=<flags>
#       -P meson_codegen_test.cmake
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/package_common.cmake")

install_chunkc_and_copy_consumer()
file(COPY "${SHARED_DIR}/game.cpp" "${SHARED_DIR}/assets.chs" "${SHARED_DIR}/art"
     DESTINATION "${source}")

use_installed_chunkc_for_meson()
run("${MESON}" setup "${build}" "${source}")

meson_compile_and_expect(TRUE TRUE)
run("${build}/game" "${build}/assets.chk")
if(NOT output STREQUAL "sprites\\hero hero-v1\nlevel level-v1\n")
  message(FATAL_ERROR "the game read:\n${output}")
endif()
meson_compile_and_expect(FALSE FALSE)

run("${CMAKE_COMMAND}" -E sleep 1.1)
file(WRITE "${source}/art/sprites/hero.bmp" "hero-v2")
meson_compile_and_expect(TRUE FALSE)
run("${build}/game" "${build}/assets.chk")
if(NOT output STREQUAL "sprites\\hero hero-v2\nlevel level-v1\n")
  message(FATAL_ERROR "the game read, after the edit:\n${output}")
endif()
meson_compile_and_expect(FALSE FALSE)
