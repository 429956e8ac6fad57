# The airspace files the program reads, by their names below the folder that holds them. The program finds
# them under "asset/json/<name>".
set(HV_AIRSPACE_FILES
    control-zone-exceptions/control-zone_response.json
    information-zone-exceptions/information-zone_response.json)
foreach(code IN ITEMS RJAA RJCA RJCC RJFR RJNA RJNG RJNY RJOP RJSS RJSU RJTC RJTJ RJTK RJTS ROAH RORS)
    list(APPEND HV_AIRSPACE_FILES control-zone-exceptions/${code}.json)
endforeach()
foreach(code IN ITEMS RJNS ROKJ ROMD RORK RORY)
    list(APPEND HV_AIRSPACE_FILES information-zone-exceptions/${code}.json)
endforeach()

# The text every file of the development sample carries.
set(HV_AIRSPACE_SAMPLE_MARK "development sample, not aeronautical data")

# hv_embed_airspace(<target> <folder> [MISSING <var>] [SAMPLE <var>])
# Embeds the airspace files that <folder> holds into <target>. MISSING receives the names the folder lacks,
# SAMPLE whether any embedded file is marked as the development sample.
function(hv_embed_airspace target folder)
    cmake_parse_arguments(A "" "MISSING;SAMPLE" "" ${ARGN})
    set(found "")
    set(missing "")
    set(sample FALSE)
    foreach(name IN LISTS HV_AIRSPACE_FILES)
        if(EXISTS "${folder}/${name}")
            list(APPEND found "${folder}/${name}")
            file(READ "${folder}/${name}" text)
            string(FIND "${text}" "${HV_AIRSPACE_SAMPLE_MARK}" at)
            if(NOT at EQUAL -1)
                set(sample TRUE)
            endif()
        else()
            list(APPEND missing ${name})
        endif()
    endforeach()
    if(found)
        qt_add_resources(${target} airspace PREFIX /asset/json BASE "${folder}" FILES ${found})
    endif()
    if(A_MISSING)
        set(${A_MISSING} ${missing} PARENT_SCOPE)
    endif()
    if(A_SAMPLE)
        set(${A_SAMPLE} ${sample} PARENT_SCOPE)
    endif()
endfunction()
