# cmake/zoHelpers.cmake — warnings, export macros and maps, the library's
# folder targets and the unit-test helper.
include(GenerateExportHeader)

# Our own code builds with every warning, and with ZO_WERROR they stop it.
function(zo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ZO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# zo_export_header(<shared library> <macro> <header>): writes the header that
# defines <macro> for the library's public declarations into the generated
# include folder: the visibility attribute here, dllexport while building the
# library and dllimport for its hosts on Windows, and nothing in a static
# build (<BASE>_STATIC_DEFINE). The library's sources are told apart from
# its hosts' by <BASE>_EXPORTS.
function(zo_export_header target macro header)
  string(REGEX REPLACE "_API$" "" base ${macro})
  set_target_properties(${target} PROPERTIES DEFINE_SYMBOL ${base}_EXPORTS)
  generate_export_header(${target} BASE_NAME ${base} EXPORT_MACRO_NAME ${macro}
    EXPORT_FILE_NAME ${ZO_GENERATED_INCLUDE_DIR}/${header}
    INCLUDE_GUARD_NAME ZOUNDATA_GENERATED_${base}_EXPORT_H_)
endfunction()

# Links a shared library with a version script, so that only the names the
# script lists are exported (template instantiations of the standard
# library would otherwise leak out with default visibility).
function(zo_export_map target mapfile)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${mapfile}"
                                        "LINKER:--no-undefined")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${mapfile})
endfunction()

# zo_library_folder(<target> SOURCES ... LINKS ...): the static library of one
# folder of libzoUnData, with the folder as its public include folder and the
# folders it builds on as its public links. Its objects go whole into the
# shared library (module/), and the unit tests link it directly to reach what
# the shared library does not export.
function(zo_library_folder target)
  cmake_parse_arguments(L "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${target} STATIC ${L_SOURCES})
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>)
  target_link_libraries(${target} PUBLIC ${L_LINKS})
  # Compiled for libzoUnData: its declarations are the library's own.
  target_compile_definitions(${target} PRIVATE ZOUNDATA_EXPORTS)
  zo_warnings(${target})
endfunction()

# add_unit_test(<file> [LIBS ...] [LABELS ...]): one GoogleTest program per
# *_test.cpp, named after the file, registered with ctest.
function(add_unit_test file)
  cmake_parse_arguments(T "" "" "LIBS;LABELS" ${ARGN})
  get_filename_component(name ${file} NAME_WE)
  add_executable(${name} ${file})
  zo_warnings(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE ZO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}")
endfunction()
