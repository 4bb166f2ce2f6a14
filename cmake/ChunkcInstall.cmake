# Install rules, the CMake package (find_package(chunkc)) and the Debian
# package that CPack builds from them.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(CHUNKC_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/chunkc")

install(TARGETS chunkc chunkdump EXPORT chunkcTargets RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES docs/man/chunkc.1 docs/man/chunkdump.1 DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
# Where bash-completion looks for a command's completion: by its name.
foreach(program chunkc chunkdump)
  install(FILES tools/completion/${program}.bash
          DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME ${program})
endforeach()

# The reader library, for games and tools that load chunk files: static
# (chunkc::chunkfile) and shared for C and other languages
# (chunkc::chunkfile_shared; a DLL goes beside the programs).
install(TARGETS chunkfile EXPORT chunkcTargets
        ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
        FILE_SET HEADERS DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(TARGETS chunkfile_shared EXPORT chunkcTargets
        LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
        ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
        RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# pkg-config finds it too. The file names its prefix relative to its own
# folder, so the install can be moved (cmake --install --prefix, the .deb).
file(RELATIVE_PATH CHUNKC_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" CHUNKC_PC_TO_PREFIX "${CHUNKC_PC_TO_PREFIX}")
configure_file(cmake/chunkfile.pc.in "${PROJECT_BINARY_DIR}/chunkfile.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/chunkfile.pc"
        DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

install(EXPORT chunkcTargets NAMESPACE chunkc:: DESTINATION "${CHUNKC_CMAKE_DIR}")
configure_package_config_file(cmake/chunkcConfig.cmake.in
  "${PROJECT_BINARY_DIR}/chunkcConfig.cmake" INSTALL_DESTINATION "${CHUNKC_CMAKE_DIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/chunkcConfigVersion.cmake"
  COMPATIBILITY SameMinorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/chunkcConfig.cmake"
  "${PROJECT_BINARY_DIR}/chunkcConfigVersion.cmake"
  cmake/chunkcFunctions.cmake
  cmake/chunkcCheckOutputs.cmake
  cmake/chunkcEmbed.cmake
  cmake/chunkcEmbedSource.cmake
  DESTINATION "${CHUNKC_CMAKE_DIR}")

set(CPACK_PACKAGE_NAME chunkc)
set(CPACK_PACKAGE_VENDOR "chunkc developers")
set(CPACK_PACKAGE_CONTACT "chunkc developers <chunkc@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY chunkc)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libchunkfile.so: a shlibs file, and ldconfig run on install.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
