# Gives a program folder the installation's own files where it has none: the
# system database, which lists the folder's service years, made from the
# build's template beside it, and the settings. A file that is there belongs
# to the installation and is never written, however old it is.
# Usage: cmake -DFOLDER=<program folder> -DSETTINGS=<System.ini to start from>
#              -P programfolder.cmake
foreach(variable IN ITEMS FOLDER SETTINGS)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "programfolder.cmake needs -D${variable}=...")
    endif()
endforeach()

function(copy_where_missing source target)
    if(EXISTS "${target}")
        return()
    endif()
    # Written under a passing name first, so a stopped build leaves no half
    # file that a later one would take for the installation's own.
    file(COPY_FILE "${source}" "${target}.part")
    file(RENAME "${target}.part" "${target}" NO_REPLACE RESULT renamed)
    file(REMOVE "${target}.part")
    if(NOT EXISTS "${target}")
        message(FATAL_ERROR "Cannot write ${target}: ${renamed}")
    endif()
endfunction()

copy_where_missing("${FOLDER}/ZRN_SystemTemplate.MDB" "${FOLDER}/ZRN_System.MDB")
copy_where_missing("${SETTINGS}" "${FOLDER}/System.ini")
