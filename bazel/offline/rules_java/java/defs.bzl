"""Bazel's native Java rules under the names @rules_java//java:defs.bzl gives them.

Bazel 4 loads these while it resolves toolchains, for C++ targets too; with
no network to download rules_java, this forwarder stands in for it.
"""

java_binary = native.java_binary
java_import = native.java_import
java_library = native.java_library
java_proto_library = native.java_proto_library
java_runtime = native.java_runtime
java_toolchain = native.java_toolchain
