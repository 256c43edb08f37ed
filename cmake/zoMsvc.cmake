# cmake/zoMsvc.cmake — what a Windows build with Visual Studio's compiler
# needs beyond the others: every program and DLL in one folder, so that the
# programs find the DLLs; the sources read as UTF-8 (their comments hold
# some non-ASCII characters); the run-time's C functions without the
# warnings that prefer its _s forms. xxHash comes from where find_path finds
# it (vcpkg's, with its toolchain file); GoogleTest, for the suites, from
# vcpkg as well, or else fetched (tests/CMakeLists.txt). Not built or tested
# on the machine this tree is developed on (docs/windows.md).
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
add_compile_options(/source-charset:utf-8)
add_compile_definitions(_CRT_SECURE_NO_WARNINGS)
