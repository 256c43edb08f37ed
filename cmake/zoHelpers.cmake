# cmake/zoHelpers.cmake — warnings, export macros and maps, the folders'
# archives, the libraries a host links, and the unit-test helper.
include(GenerateExportHeader)

# Our own code builds with every warning, and with ZO_WERROR they stop it.
function(zo_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
    if(ZO_WERROR)
      target_compile_options(${target} PRIVATE /WX)
    endif()
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ZO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# zo_library_folder(<target> SOURCES ... LINKS ... [EXPORTS <BASE>]
#                   [NO_FOLDER_INCLUDE]): the
# static archive of one folder, with the folder as its public include folder
# (not with NO_FOLDER_INCLUDE)
# and the folders it builds on as its public links. Its sources are compiled
# as those of the library whose export macro is <BASE>_API (ZOUNDATA unless
# given): the archive's objects go into that library (zo_host_library), and
# the tests, fuzz targets and benchmarks link the archive itself, to reach
# what the library does not export and the seams no library holds.
function(zo_library_folder target)
  cmake_parse_arguments(L "NO_FOLDER_INCLUDE" "EXPORTS" "SOURCES;LINKS" ${ARGN})
  if(NOT L_EXPORTS)
    set(L_EXPORTS ZOUNDATA)
  endif()
  add_library(${target} STATIC ${L_SOURCES})
  if(NOT L_NO_FOLDER_INCLUDE)
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>)
  endif()
  target_link_libraries(${target} PUBLIC ${L_LINKS})
  target_compile_definitions(${target} PRIVATE ${L_EXPORTS}_EXPORTS)
  if(NOT BUILD_SHARED_LIBS)
    target_compile_definitions(${target} PUBLIC ${L_EXPORTS}_STATIC_DEFINE)
  elseif(WIN32 AND NOT ZO_MFC)
    # What links the archive (the tests, the folders of the libraries
    # above) names its functions directly, not through a DLL's import
    # table: they come from the archive, or from the DLL's import library.
    # The folders of the same DLL keep its dllexport.
    set_target_properties(${target} PROPERTIES ZO_EXPORTS ${L_EXPORTS})
    target_compile_definitions(${target} INTERFACE
      $<$<NOT:$<STREQUAL:$<TARGET_PROPERTY:ZO_EXPORTS>,${L_EXPORTS}>>:${L_EXPORTS}_STATIC_DEFINE>)
  endif()
  zo_warnings(${target})
endfunction()

# zo_host_library(<target> NAME <exported name> [OUTPUT_NAME <file name>]
#                 MACRO <BASE>_API HEADER <export header> [MAP <version script>]
#                 FOLDERS <archives> [LINKS <libraries>] [PRIVATE_LINKS <...>]):
# a library hosts link, made of the objects of the folders' archives: shared
# or static as BUILD_SHARED_LIBS says, with the SONAME of the project's
# SOVERSION, exported as zoUnData::<name>. Hosts see one include root, under
# which every header is <zoUnData/...>. Its export header defines
# <BASE>_API: the visibility attribute of a shared build (dllexport while
# building it and dllimport for its hosts on Windows), and nothing in a
# static build, whose targets carry <BASE>_STATIC_DEFINE. A shared library
# exports only what its version script lists.
function(zo_host_library target)
  cmake_parse_arguments(H "" "NAME;OUTPUT_NAME;MACRO;HEADER;MAP" "FOLDERS;LINKS;PRIVATE_LINKS" ${ARGN})
  set(objects "")
  foreach(folder ${H_FOLDERS})
    list(APPEND objects $<TARGET_OBJECTS:${folder}>)
  endforeach()
  add_library(${target} ${objects})
  add_library(zoUnData::${H_NAME} ALIAS ${target})
  # The libraries lie together in the build tree's lib/, apart from the
  # folders' archives (libzoSSFile.a is both a folder's and a host's).
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${H_NAME} LINKER_LANGUAGE CXX
    VERSION ${PROJECT_VERSION} SOVERSION ${ZO_SOVERSION}
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
  if(H_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${H_OUTPUT_NAME})
  endif()
  target_include_directories(${target} INTERFACE
    $<BUILD_INTERFACE:${ZO_INCLUDE_ROOT}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${target} PUBLIC ${H_LINKS} PRIVATE ${H_PRIVATE_LINKS})

  # The archives' sources define <BASE>_EXPORTS; the header tells them apart
  # from a host's by it.
  string(REGEX REPLACE "_API$" "" base ${H_MACRO})
  set_target_properties(${target} PROPERTIES DEFINE_SYMBOL ${base}_EXPORTS)
  if(ZO_MFC)
    # The extension DLL's classes, as MFC exports them.
    zo_mfc_export_header(${base} ${H_HEADER} ${ZO_GENERATED_INCLUDE_DIR} EXTENSION)
    return()
  endif()
  generate_export_header(${target} BASE_NAME ${base} EXPORT_MACRO_NAME ${H_MACRO}
    EXPORT_FILE_NAME ${ZO_GENERATED_INCLUDE_DIR}/${H_HEADER}
    INCLUDE_GUARD_NAME ZOUNDATA_GENERATED_${base}_EXPORT_H_)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY" AND MSVC)
    # A DLL exports what its sources mark dllexport (the export macros).
  elseif(type STREQUAL "SHARED_LIBRARY" AND WIN32)
    # A DLL exports what its sources mark dllexport (the export macros) and
    # nothing else: no version script.
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  elseif(type STREQUAL "SHARED_LIBRARY")
    target_link_options(${target} PRIVATE "LINKER:--version-script=${H_MAP}" "LINKER:--no-undefined")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${H_MAP})
    if(ZO_LIBRARY_RPATH)
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "${ZO_LIBRARY_RPATH}")
    endif()
  else()
    target_compile_definitions(${target} INTERFACE ${base}_STATIC_DEFINE)
  endif()
endfunction()

# zo_mfc_export_header(<BASE> <header file> <folder> [EXTENSION]): writes
# the export header of <BASE>_API in the form of a build whose class
# library is MFC into <folder>: AFX_EXT_CLASS for the library's own
# (EXTENSION), AFX_EXT_CLASS's rule spelled out for the platform's and the
# storage library's, whose Windows files never include afx.h.
function(zo_mfc_export_header base header folder)
  set(ZO_EXPORT_BASE ${base})
  set(ZO_EXPORT_HEADER ${header})
  if("EXTENSION" IN_LIST ARGN)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/zoMfcExtExport.h.in ${folder}/${header} @ONLY)
  else()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/zoMfcExport.h.in ${folder}/${header} @ONLY)
  endif()
endfunction()

# Compiles xxHash into target (the scope as target_link_libraries takes
# it): its header-only inline form (XXH_INLINE_ALL), so that no library of
# xxHash is linked, by our libraries or by their hosts, shared or static.
# The header is Debian's (libxxhash-dev); a Windows build has its own copy
# of it (zoWindows.cmake), which is already the target zoHostXXHash.
function(zo_link_xxhash target scope)
  if(NOT TARGET zoHostXXHash)
    find_path(ZO_XXHASH_INCLUDE_DIR xxhash.h)
    if(NOT ZO_XXHASH_INCLUDE_DIR)
      message(FATAL_ERROR "xxhash.h: not found (scripts/deps build installs libxxhash-dev)")
    endif()
    add_library(zoHostXXHash INTERFACE)
    target_include_directories(zoHostXXHash SYSTEM INTERFACE $<BUILD_INTERFACE:${ZO_XXHASH_INCLUDE_DIR}>)
    target_compile_definitions(zoHostXXHash INTERFACE XXH_INLINE_ALL)
  endif()
  target_link_libraries(${target} ${scope} zoHostXXHash)
endfunction()

# add_unit_test(<file> [NAME <program>] [PREFIX <text>] [LIBS ...] [LABELS ...]):
# one GoogleTest program per *_test.cpp, named after the file (or NAME, for
# a second program of the same file), registered with ctest (each test's
# name after PREFIX, when given). Every test program has the platform's
# seams and the tests' support library.
function(add_unit_test file)
  cmake_parse_arguments(T "" "NAME;PREFIX" "LIBS;LABELS" ${ARGN})
  get_filename_component(name ${file} NAME_WE)
  if(T_NAME)
    set(name ${T_NAME})
  endif()
  add_executable(${name} ${file})
  zo_warnings(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE ${T_LIBS} zoPlatformSeams zoTestSupport GTest::gtest GTest::gtest_main
                                        Threads::Threads)
  target_compile_definitions(${name} PRIVATE ZO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${T_PREFIX}" PROPERTIES LABELS "${T_LABELS}")
endfunction()

# zo_fuzz_target(<target> <fuzz target name>): gives target the source of
# that fuzz target, fuzz/<name>.cpp. A variant named <base>_cp<number> is
# fuzz/<base>.cpp built to run under that code page (ZO_FUZZ_CODE_PAGE);
# its seeds are its own folder's and its base's (zo_fuzz_seeds).
function(zo_fuzz_target target name)
  set(source ${name})
  if(name MATCHES "^(.+)_cp([0-9]+)$")
    set(source ${CMAKE_MATCH_1})
    target_compile_definitions(${target} PRIVATE ZO_FUZZ_CODE_PAGE=${CMAKE_MATCH_2})
  endif()
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/${source}.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz ${PROJECT_SOURCE_DIR}/tests/support)
endfunction()

# zo_fuzz_seeds(<out> <fuzz target name>): the seed folders of a fuzz
# target, fuzz/corpus/<name> and, for a variant, its base's.
function(zo_fuzz_seeds out name)
  set(seeds ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  if(name MATCHES "^(.+)_cp([0-9]+)$")
    list(APPEND seeds ${PROJECT_SOURCE_DIR}/fuzz/corpus/${CMAKE_MATCH_1})
  endif()
  set(${out} ${seeds} PARENT_SCOPE)
endfunction()
