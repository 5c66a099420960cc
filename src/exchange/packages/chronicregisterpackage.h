#pragma once

#include "exchange/transfer/transferfile.h"

#include <QString>

#include <functional>

namespace vx {

inline const QString kChronicPackageZip = QStringLiteral("ZRN_ChronicPatient.zip");
// The description text that marks a transfer file as a chronic register.
inline const QString kChronicRegisterDescription = QStringLiteral("CHRONICREGISTER");

// Fills databasePath, a fresh copy of the transfer template, with every row of
// Doctor, ChronicPatient (soft-deleted rows and every hospital's rows
// included) and ChronicDiagnosis of the year file yearFile, and the
// description row naming whose register it is and its year; one transaction.
// Throws DataError.
void FillChronicRegisterDatabase(const QString& databasePath, const QString& yearFile,
                                 const TransferDescription& description);

// The main hospital's description of its register of the open year (its own
// 'MAIN' row, the year as "01/01/YYYY"). Throws DataError.
TransferDescription OwnRegisterDescription();

// The main hospital's build of the register package from the open year into
// folder, with its questions and messages; true when the package stands whole
// in folder.
bool TransferChronicRegister(const QString& folder);

// The percentage of the network hospital's register update shown to the user
// (0 when the package is opened, 100 when the register is replaced).
using RegisterUpdateProgress = std::function<void(int percent)>;

// The network hospital takes the register package zipPath into the open year
// (DataConnection): its register and registered diseases become the package's
// and its physicians are refreshed, in one transaction. A package of another
// main hospital is refused; one of another service year, and one whose empty
// register would empty the own register, are taken only on the user's Yes.
// Every outcome is shown; true when the register was replaced. The chosen zip
// is never removed; what was extracted is.
bool UpdateChronicRegisterFromPackage(const QString& zipPath,
                                      const RegisterUpdateProgress& progress = {});

// What the update needs of the window it runs in.
struct RegisterUpdateHooks {
    // The file dialog: title and "description|pattern" filter; empty when
    // nothing was chosen.
    std::function<QString(const QString& title, const QString& filter)> chooseFile;
    std::function<void()> showWindow;  // once a file is chosen
    RegisterUpdateProgress progress;
};

// The job "FormUpdateChronicPatient": asks for the package, then
// UpdateChronicRegisterFromPackage. Cancelling the dialog changes nothing and
// says nothing.
void UpdateChronicRegister(const RegisterUpdateHooks& hooks);

}  // namespace vx
