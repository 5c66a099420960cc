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
