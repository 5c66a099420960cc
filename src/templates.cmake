# The database templates of the program folder, written from the schema definition
# beside the executables at every build that changes it, so that new years and
# fresh folders start current, and again when the installation's settings change
# (the year template carries the supervisor's first password). The system
# database's template has a name of its own: the folder's system database and
# settings are the installation's, made from the templates only where missing
# (programfolder.cmake). The tests lay out
# folders of their own by these very rules (tests/programfolders).
set(VEXMIR_TEMPLATE_FILES
    ${VEXMIR_BIN_DIR}/ZRN_Data.MDB
    ${VEXMIR_BIN_DIR}/ZRN_SystemTemplate.MDB
    ${VEXMIR_BIN_DIR}/ZRN_Transfer.mdb
    ${VEXMIR_BIN_DIR}/TempRpt.mdb)
set(VEXMIR_SETTINGS_STAMP ${CMAKE_BINARY_DIR}/templates-settings.stamp)
add_custom_target(vexmir_settings_stamp
    COMMAND ${CMAKE_COMMAND} -DSETTINGS_FILE=${VEXMIR_BIN_DIR}/Vexmir.conf
            -DSTAMP=${VEXMIR_SETTINGS_STAMP} -P ${CMAKE_CURRENT_LIST_DIR}/settingsstamp.cmake
    BYPRODUCTS ${VEXMIR_SETTINGS_STAMP}
    VERBATIM)
add_custom_command(
    OUTPUT ${VEXMIR_TEMPLATE_FILES}
    COMMAND mktemplates ${VEXMIR_BIN_DIR}
    DEPENDS mktemplates ${VEXMIR_SETTINGS_STAMP}
    COMMENT "Writing the database templates"
    VERBATIM)
# Runs at every build and writes nothing where the files are.
add_custom_target(vexmir_templates ALL
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${VEXMIR_BIN_DIR} -DSETTINGS=${VEXMIR_SETTINGS_TEMPLATE}
            -P ${VEXMIR_PROGRAM_FOLDER_SCRIPT}
    DEPENDS ${VEXMIR_TEMPLATE_FILES}
    VERBATIM)
add_dependencies(vexmir_templates vexmir_settings_stamp)

# The report templates, copied into the Report folder beside the executables.
file(GLOB VEXMIR_REPORT_TEMPLATE_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_LIST_DIR}/reports/templates/*.json)
set(VEXMIR_REPORT_TEMPLATE_FILES)
foreach(source IN LISTS VEXMIR_REPORT_TEMPLATE_SOURCES)
    get_filename_component(name ${source} NAME)
    add_custom_command(
        OUTPUT ${VEXMIR_BIN_DIR}/Report/${name}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${VEXMIR_BIN_DIR}/Report/${name}
        DEPENDS ${source}
        VERBATIM)
    list(APPEND VEXMIR_REPORT_TEMPLATE_FILES ${VEXMIR_BIN_DIR}/Report/${name})
endforeach()
add_custom_target(vexmir_report_templates ALL DEPENDS ${VEXMIR_REPORT_TEMPLATE_FILES})
add_dependencies(vexmir_templates vexmir_report_templates)

# The network hospital's installation: a program folder of its own holding the
# network executable and every template but the year's. Its first run takes the
# main hospital's start package, which brings the year template. Its templates
# are copied again whenever the build writes them anew; its own system database
# and settings are made only where missing.
set(VEXMIR_NETWORK_DIR ${CMAKE_BINARY_DIR}/bin-network)
set(VEXMIR_NETWORK_FILES)
foreach(path IN LISTS VEXMIR_REPORT_TEMPLATE_FILES ITEMS
        ${VEXMIR_BIN_DIR}/ZRN_SystemTemplate.MDB ${VEXMIR_BIN_DIR}/ZRN_Transfer.mdb
        ${VEXMIR_BIN_DIR}/TempRpt.mdb)
    file(RELATIVE_PATH name ${VEXMIR_BIN_DIR} ${path})
    add_custom_command(
        OUTPUT ${VEXMIR_NETWORK_DIR}/${name}
        COMMAND ${CMAKE_COMMAND} -E copy ${path} ${VEXMIR_NETWORK_DIR}/${name}
        DEPENDS ${path}
        VERBATIM)
    list(APPEND VEXMIR_NETWORK_FILES ${VEXMIR_NETWORK_DIR}/${name})
endforeach()
add_custom_command(
    OUTPUT ${VEXMIR_NETWORK_DIR}/vexmir
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vexmir> ${VEXMIR_NETWORK_DIR}/vexmir
    DEPENDS vexmir
    VERBATIM)
add_custom_target(vexmir_network_folder ALL
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${VEXMIR_NETWORK_DIR} -DSETTINGS=${VEXMIR_SETTINGS_TEMPLATE}
            -P ${VEXMIR_PROGRAM_FOLDER_SCRIPT}
    DEPENDS ${VEXMIR_NETWORK_DIR}/vexmir ${VEXMIR_NETWORK_FILES}
    VERBATIM)
add_dependencies(vexmir_network_folder vexmir_templates)

# What the folders are made from besides the programs, for the tests' own copy.
set_property(GLOBAL PROPERTY VEXMIR_PROGRAM_FOLDER_SOURCES
    ${CMAKE_CURRENT_LIST_FILE} ${VEXMIR_PROGRAM_FOLDER_SCRIPT} ${VEXMIR_SETTINGS_TEMPLATE}
    ${VEXMIR_REPORT_TEMPLATE_SOURCES})
