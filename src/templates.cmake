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
