# The development server hashes the demo offline-login passwords itself, so in a development tree it needs the
# plain pepper. It is deciphered here from encryptedPepper with the openssl command (independently of the
# program's own deciphering, so a fault there fails the offline login instead of cancelling out) and written as
# hex into a header only the development server includes. Other trees get an empty value.
set(HV_DEV_PEPPER_HEX "")
if(HV_DEV_SETTINGS)
    find_program(HV_OPENSSL openssl REQUIRED)
    set(cipher_file ${CMAKE_BINARY_DIR}/CMakeFiles/pepper.b64.tmp)
    set(plain_file ${CMAKE_BINARY_DIR}/CMakeFiles/pepper.plain.tmp)
    file(WRITE ${cipher_file} "${encryptedPepper}\n")
    string(HEX "${pepperKeyText}" key_hex)
    string(SUBSTRING "${pepperKeyText}" 0 16 iv_text)
    string(HEX "${iv_text}" iv_hex)
    execute_process(
        COMMAND ${HV_OPENSSL} enc -d -aes-256-ctr -nosalt -nopad -K ${key_hex} -iv ${iv_hex} -a -A
                -in ${cipher_file} -out ${plain_file}
        RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    file(REMOVE ${cipher_file})
    if(rc EQUAL 0 AND EXISTS ${plain_file})
        file(READ ${plain_file} plain_hex HEX)
        file(REMOVE ${plain_file})
        # PKCS #7: the last byte n (1-16) repeated n times.
        string(LENGTH "${plain_hex}" hex_length)
        if(hex_length GREATER 1)
            math(EXPR last "${hex_length} - 2")
            string(SUBSTRING "${plain_hex}" ${last} 2 pad_hex)
            math(EXPR pad "0x${pad_hex}")
            math(EXPR pad_chars "${pad} * 2")
            if(pad GREATER 0 AND pad LESS_EQUAL 16 AND pad_chars LESS_EQUAL hex_length)
                math(EXPR kept "${hex_length} - ${pad_chars}")
                string(SUBSTRING "${plain_hex}" ${kept} ${pad_chars} tail)
                string(REPEAT "${pad_hex}" ${pad} expected)
                if(tail STREQUAL expected)
                    string(SUBSTRING "${plain_hex}" 0 ${kept} HV_DEV_PEPPER_HEX)
                endif()
            endif()
        endif()
    endif()
    file(REMOVE ${plain_file})
    if(HV_DEV_PEPPER_HEX STREQUAL "")
        message(FATAL_ERROR "Could not decipher the development pepper")
    endif()
endif()
file(CONFIGURE OUTPUT ${HV_GENERATED_DIR}/dev_pepper.h CONTENT
"// Generated at configure time for the development server only. Never commit the generated file.
#pragma once

namespace hv::generated {
inline constexpr char kDevPepperHex[] = \"@HV_DEV_PEPPER_HEX@\";
} // namespace hv::generated
" @ONLY)
