#pragma once

#include <QString>

namespace vx::codecorrection {

// The four lists of the code-correction window, chosen by its form key.
enum class ErrorMode { Icd10, Icd9cm, CauseCode, NetworkCode };

// What a mode lists, corrects and relates.
struct ModeFacts {
    ErrorMode mode = ErrorMode::Icd10;
    QString key;
    QString detailTable;   // empty in the network-code mode (headers only)
    QString codeColumn;    // the detail column the user corrects
    QString numberColumn;  // the detail row's number
    QString referenceTable;
    QString referenceKey;
    // The code relation of the year database; empty where the mode has none.
    QString relationName;
    QString relationTable;  // the detail table as the relation statement spells it
    QString relationColumn;
    QString relatedTable;  // the year database's own code table
    QString relatedColumn;

    bool isNetworkCode() const { return mode == ErrorMode::NetworkCode; }
    bool hasRelation() const { return !relationName.isEmpty(); }
};

// The facts of a form key; an unknown key is the ICD-10 mode.
const ModeFacts& FactsOfKey(const QString& key);

// The condition that makes a reference code acceptable in a code mode (empty
// in the network-code mode), on the reference file's own table.
QString ReferenceCondition(ErrorMode mode);

}  // namespace vx::codecorrection
