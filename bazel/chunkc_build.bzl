"""What the BUILD files of chunkc's own programs share."""

# The CMake build's flags: C++20 and its warnings.
CHUNKC_COPTS = [
    "-std=c++20",
    "-Wall",
    "-Wextra",
    "-Wpedantic",
]

# project(VERSION) in CMakeLists.txt; tests/bazel/run_test.sh fails when the
# two builds' --version differ.
CHUNKC_VERSION = "0.1.0"

def folder_library(name, folder, exclude = [], **kwargs):
    """A library of every source and header in src/<folder>/ but the Windows ones.

    Its headers are included as "<folder>/x.h", as in the CMake build.
    """
    native.cc_library(
        name = name,
        srcs = native.glob(
            ["src/%s/*.cpp" % folder],
            exclude = ["src/%s/*_win32.cpp" % folder] + exclude,
        ),
        hdrs = native.glob(["src/%s/*.h" % folder]),
        strip_include_prefix = "src",
        copts = CHUNKC_COPTS,
        **kwargs
    )
