#pragma once

#include <QString>

namespace vx {

class ExchangeJobWindow;

// Replaces, for every person of the old program's CheckChronic table who is in
// the open year's insured-person list, the person's registration in the open
// year by one built from the old row: the registration under its HOSPMAIN and
// one diagnosis per disease flag set. Returns how many rows were taken (a
// person listed twice counts twice; the later row stays). Runs in one
// transaction; a failure rolls back and throws DataError.
int ImportOldChronicRegister(const QString& oldFilePath);

// The exchange window's work in its mode "FormImportOldChronicPatient": the
// import of the file in its file box, with its own messages; OK is disabled
// after a completed import.
void ImportOldChronicPatient(ExchangeJobWindow& window);

// Registers the exchange window's mode "FormImportOldChronicPatient".
void RegisterOldChronicImportMode();

}  // namespace vx
