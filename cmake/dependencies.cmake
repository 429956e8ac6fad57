# The whole stack in one place: a package missing from tools/setup fails here, at configure time.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Concurrent Svg Pdf PdfWidgets HttpServer Test)
find_package(QCoro6 REQUIRED COMPONENTS Core Network)
find_package(Qt6Keychain REQUIRED)
find_package(QuaZip-Qt6 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL 3 REQUIRED)

# Qt's test target defines the absolute build and source folders of every test (for QFINDTESTDATA, which the
# tests do not use). Those paths would make each test object differ between checkouts and miss the compiler
# cache that a fresh clone otherwise shares with the developer's trees.
set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS QT_TESTLIB_LIB)

# xxHash as the one target xxHash::xxhash: from its own CMake package (vcpkg, a CMake-built xxHash), else
# from pkg-config (Debian), else from its header and library found on the search paths (a Windows tree with
# neither).
find_package(xxHash 0.8 CONFIG QUIET)
if(NOT TARGET xxHash::xxhash)
    find_package(PkgConfig QUIET)
    if(PKG_CONFIG_FOUND)
        pkg_check_modules(XXHASH QUIET IMPORTED_TARGET libxxhash)
    endif()
    if(TARGET PkgConfig::XXHASH)
        add_library(xxHash::xxhash INTERFACE IMPORTED)
        target_link_libraries(xxHash::xxhash INTERFACE PkgConfig::XXHASH)
    else()
        find_path(HV_XXHASH_INCLUDE_DIR xxhash.h REQUIRED)
        find_library(HV_XXHASH_LIBRARY NAMES xxhash libxxhash xxHash REQUIRED)
        add_library(xxHash::xxhash UNKNOWN IMPORTED)
        set_target_properties(xxHash::xxhash PROPERTIES
            IMPORTED_LOCATION ${HV_XXHASH_LIBRARY} INTERFACE_INCLUDE_DIRECTORIES ${HV_XXHASH_INCLUDE_DIR})
    endif()
endif()

qcoro_enable_coroutines()
