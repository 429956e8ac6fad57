# Cross-compiles the Qt-free Windows files of the runner with MinGW-w64 as a compile and link check.
enable_language(CXX RC)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(runner ${PROJECT_SOURCE_DIR}/src/runner)
set(HV_RUNNER_DIR ${runner})
set(HV_RC_EMBEDS_MANIFEST ON)
configure_file(${runner}/hovanta.rc.in ${CMAKE_BINARY_DIR}/hovanta.rc @ONLY)
add_executable(hovanta_win32_check WIN32
    ${runner}/main_win32.cpp
    ${runner}/platform_common.cpp
    ${runner}/platform_win32.cpp
    ${runner}/windows_check_stub.cpp
    ${CMAKE_BINARY_DIR}/hovanta.rc)
target_compile_options(hovanta_win32_check PRIVATE -Wall -Wextra -Wpedantic -Werror -municode)
target_link_options(hovanta_win32_check PRIVATE -municode -mwindows -static)
target_link_libraries(hovanta_win32_check PRIVATE user32 ole32 shell32 advapi32 dwmapi)
