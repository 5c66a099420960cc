#pragma once

namespace vx::schema {

// Lets the data-access helpers size and convert fields by the schema written in
// the source tree, which knows the declared text sizes that SQLite forgets.
void InstallSchemaColumnFacts();

}  // namespace vx::schema
