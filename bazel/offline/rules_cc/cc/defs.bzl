"""Bazel's native C++ rules under the names @rules_cc//cc:defs.bzl gives them.

Bazel 4's @bazel_tools loads these; with no network to download rules_cc,
this forwarder stands in for it.
"""

cc_binary = native.cc_binary
cc_library = native.cc_library
cc_proto_library = native.cc_proto_library
cc_test = native.cc_test
cc_toolchain = native.cc_toolchain
cc_toolchain_suite = native.cc_toolchain_suite
objc_library = native.objc_library
