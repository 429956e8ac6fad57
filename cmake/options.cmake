option(HV_WERROR "Treat compiler warnings as errors" OFF)

add_library(hv_options INTERFACE)
target_compile_features(hv_options INTERFACE cxx_std_20)
if(MSVC)
    # clang-cl lands here too. /utf-8: the sources are UTF-8 and the Japanese texts must stay so.
    target_compile_options(hv_options INTERFACE /W4 /utf-8 /permissive- /Zc:__cplusplus $<$<BOOL:${HV_WERROR}>:/WX>)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(hv_options INTERFACE
        -Wall -Wextra -Wpedantic -Wold-style-cast -Woverloaded-virtual -Wnon-virtual-dtor -Wcast-qual
        $<$<CXX_COMPILER_ID:GNU>:-Wshadow=compatible-local> $<$<BOOL:${HV_WERROR}>:-Werror>)
endif()
target_compile_definitions(hv_options INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER QT_NO_FOREACH QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)

# The tests' own units (the test programs, their support library and its precompiled headers) build at a
# cheaper optimisation level than the program in the optimised builds: optimisation and code generation are
# half the compile time of a heavy test unit, and a test spends its time in the program's libraries, which
# keep the build's level. A PCH takes the level of the units that use it (GCC cannot use one built at another
# level, and the unit fails to build), so the PCH targets call this too. Empty keeps the build's level.
set(HV_TEST_OPTIMIZATION "-Og" CACHE STRING "Optimisation flags of the test units in the optimised builds")
function(hv_test_optimization target)
    if(HV_TEST_OPTIMIZATION AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE "$<$<NOT:$<CONFIG:Debug>>:${HV_TEST_OPTIMIZATION}>")
    endif()
endfunction()

# Unity batches for the project's libraries (on in the ci and asan presets): the units of a batch parse the
# project's headers and instantiate its templates once, about a third of their CPU time compiled one by one.
# A library's .cpp files therefore share one scope per batch: no two units of a library may define the same
# unit-local name. The tests are one unit per program and stay as they are; the dev preset and plain
# configures stay one unit per file, so a rebuild after an edit is one file and a missing include is caught.
option(HV_UNITY_BUILD "Compile the project's libraries in unity batches" OFF)
set(HV_UNITY_BATCH_SIZE 8 CACHE STRING "Units per unity batch of the libraries (HV_UNITY_BUILD)")
# hv_unity_build(target ...): unity batches on the given library targets when HV_UNITY_BUILD is on.
function(hv_unity_build)
    if(NOT HV_UNITY_BUILD)
        return()
    endif()
    foreach(target IN LISTS ARGN)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${HV_UNITY_BATCH_SIZE})
        # GCC warns of the coroutine frames of functions in an anonymous namespace of an included .cpp as if
        # a header gave internal linkage to a type of another unit.
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endforeach()
endfunction()

set(HV_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/test-runtime)
file(MAKE_DIRECTORY ${HV_TEST_RUNTIME_DIR})
file(CHMOD ${HV_TEST_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# hv_add_test(NAME SOURCES ... LIBS ... LABELS ... [TZ zone ...] [ENV VAR=value ...] [TIMEOUT s] [WRAPPER command ...])
# One QtTest executable per unit; one CTest entry per time zone when TZ is given. ENV adds one more entry per
# setting, run with that setting on top of the usual environment and named after it
# (tst_x_QT_SCALE_FACTOR_1_25). WRAPPER runs the test through a command that takes the test's path as its
# last argument.
function(hv_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;TZ;ENV;WRAPPER" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE hv_options Qt6::Test ${T_LIBS})
    hv_test_optimization(${name})
    # The tests over the application's libraries share the PCH of their layer; the moc unit of a test is
    # mostly empty, and loading a PCH would cost it more than it saves.
    if("hv_ui" IN_LIST T_LIBS)
        hv_pch_reuse(${name} hv_test_widget_pch)
    elseif("hv_test_support" IN_LIST T_LIBS OR "hv_core" IN_LIST T_LIBS)
        hv_pch_reuse(${name} hv_test_support)
    endif()
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    # intercept_tls_get_addr=0: the sanitizer runtime of GCC 12 takes a dynamic TLS block that starts 16 bytes
    # into a page for one with the header glibc dropped in 2.25 and reads its bounds from the two words before
    # it; the leak check at the exit then scans a range of garbage and dies ("Tracer caught signal 11", after a
    # "DTLS … at 0x6a97-0x800007b99" under log_threads=1), in about 1 of 70 runs of a test with plugins loaded.
    # Without the interception the blocks stay reachable through glibc's thread vectors, which the check
    # follows. The children of the end-to-end tests inherit these options.
    set(env QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 XDG_RUNTIME_DIR=${HV_TEST_RUNTIME_DIR}
        LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:intercept_tls_get_addr=0)
    if(T_TZ)
        foreach(zone IN LISTS T_TZ)
            string(REPLACE "/" "_" suffix ${zone})
            add_test(NAME ${name}_${suffix} COMMAND ${T_WRAPPER} $<TARGET_FILE:${name}>)
            set_tests_properties(${name}_${suffix} PROPERTIES
                ENVIRONMENT "${env};TZ=${zone}" TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
        endforeach()
    else()
        add_test(NAME ${name} COMMAND ${T_WRAPPER} $<TARGET_FILE:${name}>)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
    endif()
    foreach(setting IN LISTS T_ENV)
        if(NOT setting MATCHES "^[A-Za-z_][A-Za-z0-9_]*=")
            message(FATAL_ERROR "hv_add_test(${name}): ENV takes VAR=value, not '${setting}'")
        endif()
        string(REGEX REPLACE "[^A-Za-z0-9_]" "_" suffix ${setting})
        add_test(NAME ${name}_${suffix} COMMAND ${T_WRAPPER} $<TARGET_FILE:${name}>)
        set_tests_properties(${name}_${suffix} PROPERTIES
            ENVIRONMENT "${env};${setting}" TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
    endforeach()
endfunction()
