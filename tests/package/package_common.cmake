# What the package tests share: running a step, installing chunkc into a
# prefix of their own, and the environment that finds it there.

# Runs a command; stops the test with its output when it fails. Its
# standard output and error, together, in `output`.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

# Installs the build at BUILD_DIR into WORK_DIR/prefix (WORK_DIR emptied
# first) and copies CONSUMER_DIR to WORK_DIR/source; sets `prefix`,
# `source` and `build` (WORK_DIR/build, not made yet).
macro(install_chunkc_and_copy_consumer)
  file(REMOVE_RECURSE "${WORK_DIR}")
  set(prefix "${WORK_DIR}/prefix")
  run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
  set(source "${WORK_DIR}/source")
  set(build "${WORK_DIR}/build")
  file(COPY "${CONSUMER_DIR}/" DESTINATION "${source}")
endmacro()

# The folder of chunkfile.pc under `prefix`, in `out`.
function(pkg_config_dir out)
  file(GLOB dir LIST_DIRECTORIES true "${prefix}/lib*/pkgconfig" "${prefix}/lib/*/pkgconfig")
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

# The environment a Meson build of a consumer runs in: the installed
# chunkc on PATH, its chunkfile.pc found, the compiler and flags given.
function(use_installed_chunkc_for_meson)
  pkg_config_dir(dir)
  set(ENV{PKG_CONFIG_PATH} "${dir}")
  set(ENV{PATH} "${prefix}/bin:$ENV{PATH}")
  set(ENV{CXX} "${CXX_COMPILER}")
  set(ENV{CXXFLAGS} "${CXX_FLAGS}")
  set(ENV{LDFLAGS} "${EXE_LINKER_FLAGS}")
endfunction()

# Compiles the Meson build at `build` and checks what ran: expect_packing
# (the custom_target "assets") and expect_compiling (any C++ source) are
# TRUE or FALSE.
function(meson_compile_and_expect expect_packing expect_compiling)
  run("${MESON}" compile -C "${build}")
  set(packed FALSE)
  set(compiled FALSE)
  string(FIND "${output}" "Generating assets" at)
  if(NOT at EQUAL -1)
    set(packed TRUE)
  endif()
  string(FIND "${output}" "Compiling C++" at)
  if(NOT at EQUAL -1)
    set(compiled TRUE)
  endif()
  if(NOT packed STREQUAL expect_packing OR NOT compiled STREQUAL expect_compiling)
    message(FATAL_ERROR "expected packing ${expect_packing}, compiling ${expect_compiling}; "
                        "got ${packed}, ${compiled}:\n${output}")
  endif()
endfunction()
