#pragma once

#include "core/state/sharedstate.h"

#include <QString>

#include <functional>

namespace vx {

// What differs between the packages a main hospital hands to its network
// hospitals: the zip's name, the template the package database is made from,
// how it is filled and what the user is told at the end.
struct PackageBuild {
    QString zipName;       // "ZRN_Data.zip"
    QString templateFile;  // copied afresh for every build
    // Fills the fresh copy at databasePath. Throws DataError; a failure leaves
    // nothing of the fill committed.
    std::function<void(const QString& databasePath)> fill;
    // Checks the filled database before it is zipped; empty text when fit.
    std::function<QString(const QString& databasePath)> check;
    BilingualText completed;
    bool errorNumberShown = true;  // the failure line shows the error's number
};

// Builds the package in a work folder of its own under Temp, zips it, reads
// the zip back and copies it into folder (asking first when a package of that
// name is there). Every outcome is shown; true only when the package read back
// whole and stands in folder. The work files are removed either way, and a
// package already in folder stays as it was unless the new one replaced it.
bool DeliverPackage(const PackageBuild& build, const QString& folder);

// The package's database name inside the zip: the zip's base name with ".mdb".
QString PackageDatabaseName(const QString& zipName);

}  // namespace vx
