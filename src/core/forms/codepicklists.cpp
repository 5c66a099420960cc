/*
 * Describes the program's code look-ups as PickListSource values (a statement, the fields it
 * returns and an English/Thai heading pair per column) and runs them. RunPickList and
 * RunRecordList pass a source to ShowPickList inside RunWriteStep, place the popup from an anchor
 * widget or the window's toolbar, and return the chosen row and the upper-cased answer.
 * ReadFirstRow reads a single row the same way. LookUpCode and LookUpHospital use ReadFirstRow to
 * fill name and type labels from the code typed in a box.
 */
#include "core/forms/codepicklists.h"

#include "core/data/sqlexec.h"
#include "core/forms/recordsave.h"
#include "core/pickers/popupplacement.h"
#include "core/picklist/picklist.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "core/ui/windowhelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vx {

namespace {

// The two headings every CodePickList shares: the code column, named in English by the caller and
// "รหัส" in Thai, then the description column.
QList<QStringList> codeCaptions(const QString& englishCode) {
    return {{englishCode, QStringLiteral("รหัส")},
            {QStringLiteral("Description"), QStringLiteral("รายละเอียด")}};
}

}  // namespace

PickListSource HospitalPickList(const QString& table, const QString& condition) {
    // The code column is the table name plus "Code", so "SubHospital" selects
    // SubHospital.SubHospitalCode. The LEFT JOIN keeps hospitals whose RegimentCode matches no
    // Regiment row. condition is appended directly, so it must start with a space.
    const QString code = table + QStringLiteral("Code");
    return {QStringLiteral("SELECT %1.%2, %1.FullName, %1.HospitalType, Regiment.Description "
                           "FROM %1 LEFT JOIN Regiment ON %1.RegimentCode = "
                           "Regiment.RegimentCode")
                    .arg(table, code) +
                condition,
            {code, QStringLiteral("FullName"), QStringLiteral("HospitalType"),
             QStringLiteral("Description")},
            {{QStringLiteral("Hospital Code"), QStringLiteral("รหัส")},
             {QStringLiteral("Hospital Name"), QStringLiteral("ชื่อโรงพยาบาล")},
             {QStringLiteral("Hospital Type"), QStringLiteral("ประเภท")},
             {QStringLiteral("Regiment"), QStringLiteral("สังกัด")}}};
}

PickListSource PatientPickList(const QString& condition, const QStringList& englishCaptions) {
    PickListSource source{
        QStringLiteral("SELECT IDCardNumber, PrefixName, Name, LastName, BirthDate, Sex, "
                       "CardStartDate, CardExpiryDate FROM Patient WHERE ") +
            condition,
        {QStringLiteral("IDCardNumber"), QStringLiteral("PrefixName"), QStringLiteral("Name"),
         QStringLiteral("LastName"), QStringLiteral("BirthDate"), QStringLiteral("Sex"),
         QStringLiteral("CardStartDate"), QStringLiteral("CardExpiryDate")},
        {}};
    const QStringList thai{
        QStringLiteral("เลขที่บัตรประชาชน"), QStringLiteral("คำนำหน้า"),     QStringLiteral("ชื่อ"),
        QStringLiteral("นามสกุล"),         QStringLiteral("วันเดือนปีเกิด"),  QStringLiteral("เพศ"),
        QStringLiteral("วันที่ออกบัตร"),      QStringLiteral("วันที่หมดอายุบัตร")};
    // englishCaptions.value(i) gives an empty string past its end. Three English headings
    // therefore head the first three columns and leave the other five blank in English. There are
    // always eight pairs, one per field.
    for (int i = 0; i < thai.size(); ++i)
        source.captions.append({englishCaptions.value(i), thai.at(i)});
    return source;
}

PickListSource PhysicianPickList(const QString& thaiCodeCaption) {
    return {QStringLiteral("SELECT DoctorCode, DoctorName FROM Doctor"),
            {QStringLiteral("DoctorCode"), QStringLiteral("DoctorName")},
            {{QStringLiteral("Physician Code"), thaiCodeCaption},
             {QStringLiteral("Physician Name"), QStringLiteral("ชื่อ-สกุล")}}};
}

PickListSource DiagnosisPickList(const QString& icd10Filter) {
    // The statement ends in a condition followed by a space, so icd10Filter is appended straight
    // after it. It must continue the condition (for instance with AND) or be empty.
    return CodePickList(QStringLiteral("SELECT ICD10Code, Description FROM ICD10 WHERE ICD10Code "
                                       "NOT LIKE 'V%' AND ICD10Code NOT LIKE 'Y%' ") +
                            icd10Filter,
                        QStringLiteral("ICD10Code"), QStringLiteral("ICD10 Code"));
}

PickListSource ProcedurePickList() {
    return CodePickList(QStringLiteral("SELECT ICD9Code, Description FROM ICD9CM WHERE "
                                       "IsLocked = 0"),
                        QStringLiteral("ICD9Code"), QStringLiteral("ICD9 Code"));
}

PickListSource CodePickList(const QString& sql, const QString& codeField,
                            const QString& englishCodeCaption) {
    return {sql, {codeField, QStringLiteral("Description")}, codeCaptions(englishCodeCaption)};
}

bool RunPickList(const PickListSource& source, const QWidget* anchor, QVariantList& row,
                 QString& answer, const QString& privilegeKey, bool allowNewEdit, int lastColumn) {
    // A negative lastColumn means the last field: with the eight patient fields, -1 gives 7.
    const int last = lastColumn >= 0 ? lastColumn : static_cast<int>(source.fields.size()) - 1;
    // The lambda assigns answer only after ShowPickList returns, so a step that does not get that
    // far leaves answer as the caller passed it.
    const bool ran = RunWriteStep([&] {
        answer =
            ShowPickList(allowNewEdit, source.sql, source.fields, row, source.captions, true, last,
                         PopupLeftTwips(anchor), PopupTopTwips(anchor), privilegeKey, QString());
    });
    // Upper-casing gives callers a single spelling to compare with whatever case the list
    // returned.
    answer = answer.toUpper();
    return ran;
}

bool RunRecordList(const PickListSource& source, const QWidget* window, const QWidget* toolbar,
                   QVariantList& row, QString& answer) {
    const bool ran = RunWriteStep([&] {
        // Unlike RunPickList's default, the column argument here is fields.size(), one past the
        // last index. The popup's left edge follows the toolbar's x. Its top sits 500 twips below
        // the toolbar's y. PopupLeft and PopupTop work in pixels, so their results are multiplied
        // by kTwipsPerPixel to match the twips that RunPickList passes through PopupLeftTwips.
        answer = ShowPickList(
            false, source.sql, source.fields, row, source.captions, true,
            static_cast<int>(source.fields.size()),
            double(PopupLeft(window, toolbar->x())) * kTwipsPerPixel,
            double(PopupTop(window, toolbar->y() + TwipsToPixels(500))) * kTwipsPerPixel,
            QStringLiteral("FormTemp"), QString());
    });
    answer = answer.toUpper();
    return ran;
}

bool AskToLoadStoredRecord(const QString& title) {
    // The question is worded in the language chosen by LanguageFlag. Only a "Yes" from the box
    // returns true; any other answer counts as declining.
    const QString text =
        state().LanguageFlag == 0
            ? QStringLiteral("This transaction is already exist. Do you want to load ?")
            : QStringLiteral("งานนี้ได้ถูกบันทึกไว้ก่อนหน้าแล้ว คุณต้องการเปิดหรือไม่ ?");
    return PlatformMessageBox(text, title, QStringLiteral("question"),
                              {QStringLiteral("Yes"), QStringLiteral("No")}) ==
           QStringLiteral("Yes");
}

bool ReadFirstRow(const QString& sql, const QVariantList& values, QVariantList& row, bool& found) {
    return RunWriteStep([&] {
        // values bind, in order, to the statement's placeholders.
        QSqlQuery q = ExecuteSql(DataConnection(), sql, values);
        found = q.next();
        // row is cleared before filling, so a miss leaves it empty rather than holding an earlier
        // row.
        row.clear();
        if (found)
            for (int i = 0; i < q.record().count(); ++i) row << q.value(i);
    });
}

bool LookUpCode(QLineEdit* box, const QString& sql, QLabel* name, QLabel* type, bool* found) {
    QVariantList row;
    bool exists = false;
    // A failed step returns false before the box or the labels are touched.
    if (!ReadFirstRow(sql, {box->text()}, row, exists)) return false;
    if (found) *found = exists;
    // After a miss the code is cleared, and the labels are blanked too: value() on the empty row
    // gives an invalid QVariant, whose string is empty.
    if (!exists) box->clear();
    name->setText(row.value(0).toString());
    if (type) type->setText(row.value(1).toString());
    return true;
}

bool LookUpHospital(QLineEdit* box, QLabel* name, QLabel* type, bool* found) {
    // The typed code binds to the statement's single placeholder; only SubHospital is searched.
    return LookUpCode(box,
                      QStringLiteral("SELECT FullName, HospitalType FROM SubHospital WHERE "
                                     "SubHospitalCode = ?"),
                      name, type, found);
}

}  // namespace vx
