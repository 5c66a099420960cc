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

# A name no other run gives its file, so that two builds at once on one folder
# each write their own: the process id, and a random part seeded finer than by
# the second where there is no /proc.
function(passing_name target result)
    set(run "")
    if(EXISTS "/proc/self")
        file(READ_SYMLINK "/proc/self" run)
    endif()
    string(TIMESTAMP seed "%s%f" UTC)
    string(SUBSTRING "${seed}" 7 9 seed)
    string(RANDOM LENGTH 8 RANDOM_SEED ${seed} random)
    set(${result} "${target}.${run}${random}.part" PARENT_SCOPE)
endfunction()

function(copy_where_missing source target)
    if(EXISTS "${target}")
        return()
    endif()
    # Written under a passing name first, so a stopped build leaves no half
    # file that a later one would take for the installation's own.
    passing_name("${target}" part)
    file(COPY_FILE "${source}" "${part}")
    # Whichever run puts its file in place first made the installation's: the
    # others leave it as it is.
    file(RENAME "${part}" "${target}" NO_REPLACE RESULT renamed)
    file(REMOVE "${part}")
    if(NOT EXISTS "${target}")
        message(FATAL_ERROR "Cannot write ${target}: ${renamed}")
    endif()
endfunction()

copy_where_missing("${FOLDER}/ZRN_SystemTemplate.MDB" "${FOLDER}/ZRN_System.MDB")
copy_where_missing("${SETTINGS}" "${FOLDER}/System.ini")
