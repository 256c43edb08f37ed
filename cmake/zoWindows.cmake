# cmake/zoWindows.cmake — what a Windows build (MinGW-w64, cross-built from
# Debian) needs beyond the POSIX one: every program and DLL in one folder, so
# that the programs find the DLLs; the compiler's own run-time DLLs beside
# them; and the header-only dependencies, taken from the build machine's
# Debian packages into a folder of their own (the machine's /usr/include as
# a whole is not for this compiler).
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# The DLLs of the compiler's run-time, found where the compiler has them.
set(ZO_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    find_file(path_${dll} ${dll} PATHS /usr/${ZO_MINGW_TRIPLET}/lib /usr/${ZO_MINGW_TRIPLET}/bin
      NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    set(path ${path_${dll}})
  endif()
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${dll}: not found beside ${CMAKE_CXX_COMPILER}")
  endif()
  file(COPY ${path} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  list(APPEND ZO_RUNTIME_DLLS ${path})
endforeach()
install(FILES ${ZO_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})

# Header-only dependencies from the build machine.
set(ZO_HOST_INCLUDE_DIR ${PROJECT_BINARY_DIR}/host-include)
foreach(item xxhash.h CLI nlohmann)
  if(NOT EXISTS /usr/include/${item})
    message(FATAL_ERROR "/usr/include/${item}: missing (scripts/deps build installs it)")
  endif()
  file(COPY /usr/include/${item} DESTINATION ${ZO_HOST_INCLUDE_DIR})
endforeach()
# xxHash is compiled into each user (its inline form): no library to link.
add_library(zoHostXXHash INTERFACE)
target_include_directories(zoHostXXHash SYSTEM INTERFACE $<BUILD_INTERFACE:${ZO_HOST_INCLUDE_DIR}>)
target_compile_definitions(zoHostXXHash INTERFACE XXH_INLINE_ALL)
install(TARGETS zoHostXXHash EXPORT zoUnDataTargets)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${ZO_HOST_INCLUDE_DIR})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${ZO_HOST_INCLUDE_DIR})

# GoogleTest, built from the sources Debian's libgtest-dev ships, static.
function(zo_cross_gtest)
  set(src /usr/src/googletest)
  if(NOT EXISTS ${src}/CMakeLists.txt)
    message(FATAL_ERROR "${src}: missing (scripts/deps build installs libgtest-dev)")
  endif()
  set(BUILD_SHARED_LIBS OFF)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${src} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # The sources' own build names them GTest::gtest, GTest::gtest_main, ...
endfunction()

# Wine makes its prefix on first start, and starts that race each other (the
# test discovery of a parallel build) can fail: the prefix is made here, once.
if(CMAKE_CROSSCOMPILING_EMULATOR AND DEFINED ENV{WINEPREFIX} AND NOT EXISTS "$ENV{WINEPREFIX}/system.reg")
  message(STATUS "Making the Wine prefix $ENV{WINEPREFIX}")
  execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot --init
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  find_program(ZO_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  if(ZO_WINESERVER)
    execute_process(COMMAND ${ZO_WINESERVER} -w OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(NOT EXISTS "$ENV{WINEPREFIX}/system.reg")
    message(WARNING "the Wine prefix $ENV{WINEPREFIX} could not be made (${result})")
  endif()
endif()
