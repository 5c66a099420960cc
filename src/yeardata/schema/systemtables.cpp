// The tables of the installation's system database.

#include "yeardata/schema/columnbuilders.h"

namespace vx::schema {

using namespace build;

namespace {

// Builds the four system tables in a fixed order. Running has no key columns. FormProperties is
// keyed on ID and also lists Name as a unique column set, added before the table is pushed.
std::vector<TableDef> makeSystemTables() {
    std::vector<TableDef> t;
    t.push_back(table("GroupList", {integer("ID"), date("GroupName"), text("DBName", 10)}, {"ID"}));
    t.push_back(table("Running", {integer("Numbers")}, {}));
    TableDef form = table("FormProperties",
                          {integer("ID"), text("Name", 50), text("FldName", 20),
                           text("TitleThai", 100), text("TitleEnglish", 100)},
                          {"ID"});
    form.uniques << names({"Name"});
    t.push_back(form);
    t.push_back(table(
        "SysPop", {text("PopName", 20), byte("ReturnVal"), text("English", 50), text("Thai", 50)},
        {"PopName", "ReturnVal"}));
    return t;
}

}  // namespace

// The list is built on the first call, and every later call returns that same vector. C++ runs the
// initialization of a function-local static only once, even with concurrent first callers.
const std::vector<TableDef>& systemTables() {
    static const std::vector<TableDef> tables = makeSystemTables();
    return tables;
}

}  // namespace vx::schema
