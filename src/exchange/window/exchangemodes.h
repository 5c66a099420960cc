#pragma once

#include "core/state/sharedstate.h"

#include <QString>

#include <functional>
#include <vector>

namespace vx {

class FrmImportExport;

// How the exchange window arranges itself for a mode: which rows it shows and
// where OK stands.
enum class ExchangeLayout {
    NetworkExport,  // month, output folder
    CentralExport,  // month, output folder, scope with hospital code, name, type, last export
    NetworkMerge,   // file, month and hospital shown from the file
    Import,         // file; Cancel beside OK; no Print
    ImportWithLog,  // file and the duplicate-log check box
    OldImport,      // file; no Print, no Cancel
};

// One mode of the exchange window, chosen by the form key it opens under.
// Modes register themselves; a key without a mode opens an empty window.
struct ExchangeMode {
    QString formKey;
    // Window captions; an empty English caption keeps "Import / Export".
    BilingualText caption;
    ExchangeLayout layout = ExchangeLayout::Import;
    // The open dialog's filter ("Zip File (*.zip)|*.zip"); empty: the folder picker.
    QString fileFilter;
    // OK's work once the inputs are complete; the hourglass is shown unless
    // the layout is one of the imports from other platforms.
    std::function<void(FrmImportExport&)> run;
    // A file was chosen in the open dialog and exists.
    std::function<void(FrmImportExport&)> fileChosen;
};

// Adds or replaces the mode of mode.formKey.
void RegisterExchangeMode(const ExchangeMode& mode);
// The mode of a form key; nullptr when none is registered.
const ExchangeMode* FindExchangeMode(const QString& formKey);

// The modes of this module: the network export, the merge of a network file
// and the export to the agency.
void RegisterMonthlyExchangeModes();

}  // namespace vx
