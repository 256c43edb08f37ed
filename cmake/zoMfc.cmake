# cmake/zoMfc.cmake — a build whose class library is MFC
# (ZO_CLASS_LIBRARY=MFC): the stand-in classes are not built and afx.h is
# MFC's; the platform (INI engine or kernel32's profile functions, file
# service, name table), the storage library and the library are one MFC
# extension DLL, zoUnData.dll, whose DllMain registers it with the host's
# MFC (module/zoDllMain.cpp), and whose classes are exported with
# AFX_EXT_CLASS. docs/windows.md says how a host uses it.
if(NOT WIN32)
  message(FATAL_ERROR "ZO_CLASS_LIBRARY=MFC builds a Windows DLL: configure for Windows")
endif()
if(NOT MSVC AND NOT ZO_MFC_HEADERS)
  message(FATAL_ERROR "ZO_CLASS_LIBRARY=MFC needs MFC, which comes with Visual Studio (its C++ MFC component): "
    "configure with Visual Studio's compiler, or give ZO_MFC_HEADERS for a check without MFC")
endif()
if(NOT BUILD_SHARED_LIBS)
  message(FATAL_ERROR "ZO_CLASS_LIBRARY=MFC makes an MFC extension DLL: BUILD_SHARED_LIBS stays ON")
endif()
foreach(option ZO_BUILD_TESTS ZO_BUILD_TOOLS ZO_BUILD_BENCH ZO_BUILD_FUZZ)
  if(${option})
    message(FATAL_ERROR "${option}: the suites, the tool, the benchmarks and the fuzz targets are built on the "
      "stand-in; configure a second build without ZO_CLASS_LIBRARY=MFC for them (docs/windows.md)")
  endif()
endforeach()
if(ZO_SANITIZE)
  message(FATAL_ERROR "ZO_SANITIZE: not for a build with MFC")
endif()

# MFC's shared DLL, and the multi-byte character set: the library's texts
# are 8-bit strings in the ANSI code page, so its CString is CStringA, and a
# host is an MBCS program too. Every file of the build belongs to the
# extension DLL (_AFXEXT).
set(CMAKE_MFC_FLAG 2)
add_compile_definitions(_AFXDLL _AFXEXT _MBCS)
if(ZO_MFC_HEADERS)
  # A check without MFC: the folder stands in for MFC's headers, ahead of
  # every other; the sources compile, and nothing is linked.
  if(NOT EXISTS ${ZO_MFC_HEADERS}/afx.h)
    message(FATAL_ERROR "ZO_MFC_HEADERS: ${ZO_MFC_HEADERS} holds no afx.h")
  endif()
  include_directories(BEFORE ${ZO_MFC_HEADERS})
  message(STATUS "MFC's headers: the declarations of ${ZO_MFC_HEADERS} (a check: nothing links)")
endif()
