# cmake/zoHelpers.cmake — warnings, export maps and the unit-test helper.

# Our own code builds with every warning as an error.
function(zo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# Links a shared library with a version script, so that only the names the
# script lists are exported (template instantiations of the standard
# library would otherwise leak out with default visibility).
function(zo_export_map target mapfile)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${mapfile}"
                                        "LINKER:--no-undefined")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${mapfile})
endfunction()

# add_unit_test(<file> [LIBS ...] [LABELS ...]): one GoogleTest program per
# *_test.cpp, named after the file, registered with ctest.
function(add_unit_test file)
  cmake_parse_arguments(T "" "" "LIBS;LABELS" ${ARGN})
  get_filename_component(name ${file} NAME_WE)
  add_executable(${name} ${file})
  zo_warnings(${name})
  target_include_directories(${name} PRIVATE ${ZO_INCLUDE_DIRS} ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE ZO_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}")
endfunction()
