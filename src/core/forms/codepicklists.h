#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QLabel;
class QLineEdit;
class QWidget;

namespace vx {

// What a pick list shows: its statement, the fields it returns and the
// English and Thai heading of each.
struct PickListSource {
    QString sql;
    QStringList fields;
    QList<QStringList> captions;
};

// The hospitals of table ("SubHospital" or "MainHospital") with their type and
// regiment; condition (" WHERE ...", " ORDER BY ...") follows the statement.
PickListSource HospitalPickList(const QString& table, const QString& condition = QString());
// The insured persons that match condition (an SQL condition without values),
// headed by englishCaptions in English (empty: no English headings).
PickListSource PatientPickList(const QString& condition,
                               const QStringList& englishCaptions = QStringList());
// The physicians; thaiCodeCaption heads the code column in Thai.
PickListSource PhysicianPickList(
    const QString& thaiCodeCaption = QStringLiteral("เลขที่ใบประกอบวิชาชีพเวชกรรม :"));
// The diagnoses that are not external causes, narrowed by icd10Filter.
PickListSource DiagnosisPickList(const QString& icd10Filter);
// The procedures not locked.
PickListSource ProcedurePickList();
// A code table's codes and descriptions, under sql.
PickListSource CodePickList(const QString& sql, const QString& codeField,
                            const QString& englishCodeCaption = QStringLiteral("Code"));

// Shows the pick list below anchor as a write step; false when the step failed
// (reported). answer is the button the clerk left it with, in capitals.
bool RunPickList(const PickListSource& source, const QWidget* anchor, QVariantList& row,
                 QString& answer, const QString& privilegeKey = QStringLiteral("FormTemp"),
                 bool allowNewEdit = false, int lastColumn = -1);
// Shows the list of stored records below the window's toolbar.
bool RunRecordList(const PickListSource& source, const QWidget* window, const QWidget* toolbar,
                   QVariantList& row, QString& answer);
// Asks whether the stored record of the same key should be loaded.
bool AskToLoadStoredRecord(const QString& title);

// Reads the first row of sql as a write step; found tells whether there was
// one. False when the step failed (reported).
bool ReadFirstRow(const QString& sql, const QVariantList& values, QVariantList& row, bool& found);
// Looks the code in box up with sql (its first column a name, the second a
// type): a code not found is cleared; name and type (when given) show what was
// found, or nothing; found (when given) tells which. False when the look-up
// failed (reported).
bool LookUpCode(QLineEdit* box, const QString& sql, QLabel* name, QLabel* type = nullptr,
                bool* found = nullptr);
// The network hospital of the code in box, with its name and type.
bool LookUpHospital(QLineEdit* box, QLabel* name, QLabel* type, bool* found = nullptr);

}  // namespace vx
