#pragma once

#include <vector>

namespace vx::schema {

// One FormProperties row: a privilege key, the UserPrivilege column holding its
// level, and its titles. Rows with an ID above 0 are listed on the privilege screen.
struct PrivilegeEntry {
    int id;
    const char* name;
    const char* column;
    const char* titleThai;
    const char* titleEnglish;
};

const std::vector<PrivilegeEntry>& privilegeCatalogue();

}  // namespace vx::schema
