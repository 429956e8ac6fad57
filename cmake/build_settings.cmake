# Build-time settings. Secrets have no value in the source tree: a deployment passes them at configure time
# (for example with -C and an untracked file); development trees generate their own once and keep them in
# the cache. No value is ever printed.
option(HV_DEV_SETTINGS "Generate development values for empty secret settings" OFF)

set(HV_SETTING_NAMES apiGatewayBaseUrl authServerBaseUrl oauthClientSecret privacyPolicyUrl makerHomeUrl
    pepperKeyText encryptedPepper makerNoticeText)
set(HV_SECRET_SETTING_NAMES oauthClientSecret pepperKeyText encryptedPepper)
foreach(name IN LISTS HV_SETTING_NAMES)
    set(${name} "" CACHE STRING "Build-time setting ${name}")
endforeach()
foreach(name IN LISTS HV_SECRET_SETTING_NAMES)
    mark_as_advanced(${name})
endforeach()

function(hv_random_text out length alphabet)
    string(RANDOM LENGTH ${length} ALPHABET ${alphabet} value)
    set(${out} ${value} PARENT_SCOPE)
endfunction()

if(HV_DEV_SETTINGS)
    # The maker's notice link reads as the address it opens until a deployment names the maker.
    if(makerNoticeText STREQUAL "")
        set_property(CACHE makerNoticeText PROPERTY VALUE "${makerHomeUrl}")
    endif()
    if(oauthClientSecret STREQUAL "")
        hv_random_text(value 12 abcdefghijklmnopqrstuvwxyz)
        set_property(CACHE oauthClientSecret PROPERTY VALUE ${value})
    endif()
    if(pepperKeyText STREQUAL "")
        hv_random_text(value 32 abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789)
        set_property(CACHE pepperKeyText PROPERTY VALUE ${value})
    endif()
    if(encryptedPepper STREQUAL "")
        # AES-256-CTR over a random 24-character pepper, PKCS#7-padded to 32 bytes; key = the key text's
        # bytes, IV = its first 16 bytes.
        find_program(HV_OPENSSL openssl REQUIRED)
        hv_random_text(pepper 24 abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789)
        string(ASCII 8 pad)
        string(REPEAT ${pad} 8 padding)
        set(plain_file ${CMAKE_BINARY_DIR}/CMakeFiles/pepper.tmp)
        file(WRITE ${plain_file} "${pepper}${padding}")
        string(HEX "${pepperKeyText}" key_hex)
        string(SUBSTRING "${pepperKeyText}" 0 16 iv_text)
        string(HEX "${iv_text}" iv_hex)
        execute_process(
            COMMAND ${HV_OPENSSL} enc -aes-256-ctr -nosalt -nopad -K ${key_hex} -iv ${iv_hex} -in ${plain_file} -a -A
            OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc ERROR_QUIET)
        file(REMOVE ${plain_file})
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "Could not generate the development value of encryptedPepper")
        endif()
        set_property(CACHE encryptedPepper PROPERTY VALUE ${value})
    endif()
endif()

set(missing "")
foreach(name IN LISTS HV_SETTING_NAMES)
    if("${${name}}" STREQUAL "")
        list(APPEND missing ${name})
    endif()
endforeach()
if(missing)
    list(JOIN missing ", " missing_text)
    message(FATAL_ERROR "Build-time settings without a value: ${missing_text}. Pass them at configure time, "
                        "or configure a development tree with -DHV_DEV_SETTINGS=ON.")
endif()

# The values are written into a C++ header as string literals.
foreach(name IN LISTS HV_SETTING_NAMES)
    if("${${name}}" MATCHES "[\"\\\n]")
        message(FATAL_ERROR "${name} must not contain quotes, backslashes or line breaks")
    endif()
endforeach()

# An origin: scheme and authority only; https unless the host is loopback.
function(hv_check_origin name)
    set(url "${${name}}")
    if(NOT url MATCHES "^https?://([^/?#]+)$")
        message(FATAL_ERROR "${name} must be an origin (scheme and host, no path and no trailing slash)")
    endif()
    set(authority ${CMAKE_MATCH_1})
    if(url MATCHES "^http://")
        if(NOT authority MATCHES "^(127\\.0\\.0\\.1|localhost|\\[::1\\])(:[0-9]+)?$")
            message(FATAL_ERROR "${name} must use https unless its host is 127.0.0.1, localhost or [::1]")
        endif()
    endif()
endfunction()
hv_check_origin(apiGatewayBaseUrl)
hv_check_origin(authServerBaseUrl)

string(LENGTH "${pepperKeyText}" key_length)
if(NOT key_length EQUAL 32 OR NOT pepperKeyText MATCHES "^[ -~]+$")
    message(FATAL_ERROR "pepperKeyText must be 32 ASCII characters")
endif()
string(LENGTH "${encryptedPepper}" pepper_length)
if(NOT pepper_length EQUAL 44 OR NOT encryptedPepper MATCHES "^[A-Za-z0-9+/]+=*$")
    message(FATAL_ERROR "encryptedPepper must be 44 Base64 characters")
endif()

# Only the settings accessor and the development server include this header, so a changed value rebuilds one
# file and no value appears on a compile command line.
set(HV_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in ${HV_GENERATED_DIR}/build_settings.h @ONLY)
include(${CMAKE_CURRENT_LIST_DIR}/dev_pepper.cmake)
