# cmake/zoPackage.cmake — Debian packages with CPack (`cpack -G DEB`), one per
# install component:
#   libzoundata3     the shared libraries (runtime; the number is ZO_SOVERSION)
#   libzoundata-dev  headers, CMake and pkg-config files, the static
#                    libraries, the documents (development)
#   zoundata         the tool, its man page and completion (tool)
# Their dependencies on other packages come from dpkg-shlibdeps; on each
# other, from the components' own (the exact version). scripts/package
# builds the static libraries in a build of their own, whose development
# component this build's brings along (ZO_PACKAGE_STATIC_BUILD).
set(ZO_PACKAGE_MAINTAINER "zoUnData maintainers <maintainers@zoundata.invalid>"
  CACHE STRING "The Maintainer field of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zoundata)
set(CPACK_PACKAGE_VENDOR zoUnData)
set(CPACK_PACKAGE_CONTACT "${ZO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Keyed value store and journal in INI or container files")
# Each package's description: the summary, then what the library does and
# what the package holds.
set(ZO_PACKAGE_ABOUT "zoUnData keeps a host application's free-form data: a keyed store of \
integers, strings, integer lists and string lists in an INI file or a checksummed container \
file, written whole and atomically, and a journal that batches lines by the hour into an INI file.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY zoUnData)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development tool)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# The tool needs the libraries of this build, which no installed package
# provides yet: dpkg-shlibdeps finds them here, and the tool's package
# depends on libzoundataN by the component's dependency.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")

set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "${ZO_PACKAGE_ABOUT}\n\nThis package holds the shared libraries.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${ZO_PACKAGE_runtime})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)

set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "${ZO_PACKAGE_ABOUT}\n\nThis package holds the headers, \
the static libraries, the CMake package, the pkg-config files and the documents.")
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${ZO_PACKAGE_development})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)

set(CPACK_DEBIAN_TOOL_DESCRIPTION "${ZO_PACKAGE_ABOUT}\n\nThis package holds zoundata, which \
looks into and changes store files and journals.")
set(CPACK_COMPONENT_TOOL_DEPENDS runtime)
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME ${ZO_PACKAGE_tool})
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
include(CPack)
