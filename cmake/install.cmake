# What `cmake --install <build> --prefix <P>` lays down:
#   P/include/{ofs,ofs_external,qz_logger,debugger,brenvik}/   every exported header
#   P/lib/libqzofr11.so*, P/lib/libqz_logger.so*                 the libraries (sonames .so.1)
#   P/lib/cmake/qzofr11/                                         find_package(qzofr11)
#   P/lib/pkgconfig/qzofr11.pc                                   pkg-config qzofr11
#   P/bin/ofs-inspect                                            the example host
#   P/share/qzofr11/examples/                                    example sources: the reader
#                                                                plug-in, ofs-inspect, tiny_host
# Reader plug-ins are looked for in the directory of libqzofr11.so, so that is
# where a host's installation puts the ones it wants; the example plug-in is
# installed as source only.
include(CMakePackageConfigHelpers)

set(OFS_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qzofr11)

install(TARGETS qzofr11 qz_logger EXPORT qzofr11Targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The whole include root: ofs_external/ is picked up once it exists.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")

install(EXPORT qzofr11Targets NAMESPACE qzofr11:: DESTINATION ${OFS_CMAKE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/qzofr11Config.cmake.in
  ${CMAKE_BINARY_DIR}/cmake/qzofr11Config.cmake INSTALL_DESTINATION ${OFS_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/qzofr11ConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/qzofr11Config.cmake ${CMAKE_BINARY_DIR}/cmake/qzofr11ConfigVersion.cmake
  DESTINATION ${OFS_CMAKE_DIR})

# The .pc file finds its prefix from where it lies, so the prefix given to
# `cmake --install` need not be known when the build is configured.
file(RELATIVE_PATH OFS_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_SOURCE_DIR}/cmake/qzofr11.pc.in ${CMAKE_BINARY_DIR}/cmake/qzofr11.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/cmake/qzofr11.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
