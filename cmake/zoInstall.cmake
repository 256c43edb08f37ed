# cmake/zoInstall.cmake — install rules: the three libraries, the headers
# flat under include/zoUnData/, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS zoPlatform zoSSFile zoUnData EXPORT zoUnDataTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ZO_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zoUnData)
install(EXPORT zoUnDataTargets NAMESPACE zoUnData::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zoUnData)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zoUnDataConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zoUnDataConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zoUnData)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zoUnDataConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zoUnDataConfig.cmake ${PROJECT_BINARY_DIR}/zoUnDataConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zoUnData)

# The .pc file finds the prefix from where it lies, so that a tree installed
# with `cmake --install --prefix <elsewhere>` or moved is still found.
file(RELATIVE_PATH ZO_PC_PREFIX_FROM_PCDIR "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" ZO_PC_PREFIX_FROM_PCDIR "${ZO_PC_PREFIX_FROM_PCDIR}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/zoUnData.pc.in ${PROJECT_BINARY_DIR}/zoUnData.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zoUnData.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
