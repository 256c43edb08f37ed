# cmake/zoInstall.cmake — install rules, in three components:
#   runtime      the shared libraries (a distribution's libzoundata3)
#   development  headers under include/zoUnData/, the static libraries or the
#                shared libraries' link names, the CMake package, the
#                pkg-config files and the documents (libzoundata-dev)
#   tool         zoundata, its man page and its bash completion (zoundata)
# A shared and a static build may be installed into one prefix: each brings
# its own targets file, and the package's config picks one.
include(CMakePackageConfigHelpers)

if(BUILD_SHARED_LIBS)
  set(ZO_LINKAGE shared)
else()
  set(ZO_LINKAGE static)
endif()
set(ZO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zoUnData)

if(ZO_MFC)
  set(ZO_INSTALLED_LIBRARIES zoUnData)  # the one extension DLL
else()
  set(ZO_INSTALLED_LIBRARIES zoPlatformLibrary zoSSFileLibrary zoUnData)
endif()
install(TARGETS ${ZO_INSTALLED_LIBRARIES} EXPORT zoUnDataTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${ZO_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zoUnData COMPONENT development)
install(EXPORT zoUnDataTargets NAMESPACE zoUnData:: FILE zoUnData-${ZO_LINKAGE}-targets.cmake
  DESTINATION ${ZO_CMAKE_DIR} COMPONENT development)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zoUnDataConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zoUnDataConfig.cmake INSTALL_DESTINATION ${ZO_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zoUnDataConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zoUnDataConfig.cmake ${PROJECT_BINARY_DIR}/zoUnDataConfigVersion.cmake
  DESTINATION ${ZO_CMAKE_DIR} COMPONENT development)

# The .pc file finds the prefix from where it lies, so that a tree installed
# with `cmake --install --prefix <elsewhere>` or moved is still found. It is
# there under the project's name and under the lowercase one a distribution
# uses. `pkg-config --static` adds what the static libraries need: the
# threads library alone (xxHash is compiled into them), as -pthread, which
# the compiler places where it belongs whether the rest of the link is
# static or not. A static build's flags also say that the export macros
# are empty.
file(RELATIVE_PATH ZO_PC_PREFIX_FROM_PCDIR "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" ZO_PC_PREFIX_FROM_PCDIR "${ZO_PC_PREFIX_FROM_PCDIR}")
set(ZO_PC_CFLAGS "")
if(NOT BUILD_SHARED_LIBS)
  set(ZO_PC_CFLAGS " -DZOPLATFORM_STATIC_DEFINE -DZOSSFILE_STATIC_DEFINE -DZOUNDATA_STATIC_DEFINE")
endif()
find_package(Threads REQUIRED)  # its results, which platform/ found in its own scope
if(CMAKE_USE_PTHREADS_INIT)
  set(ZO_PC_LIBS_PRIVATE "-pthread")
else()
  set(ZO_PC_LIBS_PRIVATE "${CMAKE_THREAD_LIBS_INIT}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/zoUnData.pc.in ${PROJECT_BINARY_DIR}/zoUnData.pc @ONLY)
foreach(name zoUnData zoundata)
  install(FILES ${PROJECT_BINARY_DIR}/zoUnData.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    RENAME ${name}.pc COMPONENT development)
endforeach()

# The documents, the licence, and the tool's man page and bash completion.
# The names of the Debian packages, one per component (zoPackage.cmake).
set(ZO_PACKAGE_runtime libzoundata${ZO_SOVERSION})
set(ZO_PACKAGE_development libzoundata-dev)
set(ZO_PACKAGE_tool zoundata)
option(ZO_DEBIAN_LAYOUT "Install the documents as the Debian packages lay them out: \
share/doc/<package> with a copyright file, the man page compressed" OFF)
if(ZO_DEBIAN_LAYOUT)
  include(${PROJECT_SOURCE_DIR}/cmake/zoDebianDocs.cmake)
else()
  foreach(component runtime development tool)
    set(ZO_DOCDIR_${component} ${CMAKE_INSTALL_DOCDIR})
  endforeach()
  set(ZO_MAN_PAGE ${PROJECT_SOURCE_DIR}/docs/zoundata.1)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${ZO_DOCDIR_development} COMPONENT development)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${ZO_DOCDIR_development} COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${ZO_DOCDIR_development} COMPONENT development
  FILES_MATCHING PATTERN "*.md" PATTERN "CONTRIBUTING.md" EXCLUDE)
if(ZO_BUILD_TOOLS)
  install(FILES ${ZO_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/zoundata.bash
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME zoundata COMPONENT tool)
endif()
