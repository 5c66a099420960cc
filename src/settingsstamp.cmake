# Writes a stamp of the installation's settings that the database templates are
# built from (the supervisor's first password lives there), so that the year
# template is written again when they change. The stamp holds a hash, never the
# settings, and is rewritten only when that hash changes, so an unchanged file
# rebuilds nothing.
# Usage: cmake -DSETTINGS_FILE=<Vexmir.conf> -DSTAMP=<stamp file> -P settingsstamp.cmake
set(hash "none")
if(EXISTS "${SETTINGS_FILE}")
    file(SHA256 "${SETTINGS_FILE}" hash)
endif()
set(previous "")
if(EXISTS "${STAMP}")
    file(READ "${STAMP}" previous)
endif()
if(NOT previous STREQUAL hash)
    file(WRITE "${STAMP}" "${hash}")
endif()
