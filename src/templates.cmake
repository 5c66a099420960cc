# The database templates of the program folder, written from the schema definition
# beside the executables, so that a fresh build starts.
set(VEXMIR_TEMPLATE_FILES
    ${VEXMIR_BIN_DIR}/ZRN_Data.MDB
    ${VEXMIR_BIN_DIR}/ZRN_System.MDB
    ${VEXMIR_BIN_DIR}/ZRN_Transfer.mdb
    ${VEXMIR_BIN_DIR}/TempRpt.mdb)
add_custom_command(
    OUTPUT ${VEXMIR_TEMPLATE_FILES}
    COMMAND mktemplates ${VEXMIR_BIN_DIR}
    DEPENDS mktemplates
    COMMENT "Writing the database templates"
    VERBATIM)
add_custom_target(vexmir_templates ALL DEPENDS ${VEXMIR_TEMPLATE_FILES})
foreach(exe IN ITEMS vexmir vexmir-main vexmir-agency)
    add_dependencies(${exe} vexmir_templates)
endforeach()

# The report templates, copied into the Report folder beside the executables.
file(GLOB VEXMIR_REPORT_TEMPLATE_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/reports/templates/*.json)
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
# main hospital's start package, which brings the year template. A file is
# copied again only when the build wrote it anew, so the installation's own
# system database and settings survive later builds.
set(VEXMIR_NETWORK_DIR ${CMAKE_BINARY_DIR}/bin-network)
set(VEXMIR_NETWORK_FILES)
foreach(path IN LISTS VEXMIR_REPORT_TEMPLATE_FILES ITEMS
        ${VEXMIR_BIN_DIR}/ZRN_System.MDB ${VEXMIR_BIN_DIR}/ZRN_Transfer.mdb
        ${VEXMIR_BIN_DIR}/TempRpt.mdb ${VEXMIR_BIN_DIR}/System.ini)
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
                  DEPENDS ${VEXMIR_NETWORK_DIR}/vexmir ${VEXMIR_NETWORK_FILES})
add_dependencies(vexmir_network_folder vexmir_templates)
