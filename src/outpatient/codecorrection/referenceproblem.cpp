/*
 * Builds the two-language messages that tell the clerk why the code check cannot run.
 * ReferenceFileProblem turns the number of a DataError raised while opening the reference code
 * file into a reason that names the file and its folder, with advice where the clerk can act.
 * ErrorListProblem does the same when reading the error list fails. Both pass their texts through
 * told, which adds the fixed "cannot be checked" line and the advice to the long messages, and
 * builds the shorter notices the window shows in place of its list.
 */
#include "outpatient/codecorrection/referenceproblem.h"

#include "core/data/dataerror.h"
#include "core/otherfiles/otherdatafile.h"
#include "outpatient/codecorrection/referencecodes.h"

#include <QDir>
#include <QFileInfo>

namespace vx::codecorrection {

namespace {

// The middle line of every long message. told places it between the reason and any advice, in both
// languages.
const QString kCannotCheckEnglish =
    QStringLiteral("The codes cannot be checked, and nothing can be corrected here until then.");
const QString kCannotCheckThai =
    QStringLiteral("จึงตรวจสอบรหัสที่ผิดพลาดไม่ได้ และยังแก้ไขข้อมูลในหน้าจอนี้ไม่ได้");

// One text in both languages. told takes one for the reason and one for the advice, which may be
// empty.
struct Said {
    QString english;
    QString thai;
};

// The reason, what follows from it, and what the clerk can do about it.
ReferenceProblem told(const Said& reason, const Said& advice = {}) {
    // Puts a newline before non-empty text only, so an empty advice leaves no trailing blank line.
    const auto line = [](const QString& text) {
        return text.isEmpty() ? QString() : QLatin1Char('\n') + text;
    };
    // The fields follow ReferenceProblem's order. The two long messages carry the reason, the
    // fixed line and the advice on separate lines; the two notices carry only the reason and a
    // short closing sentence, never the advice. Example: reason "X." with no advice gives english
    // "X.\nThe codes cannot be checked, and nothing can be corrected here until then." and
    // englishNotice "X. The codes cannot be checked."
    return {reason.english + line(kCannotCheckEnglish) + line(advice.english),
            reason.thai + line(kCannotCheckThai) + line(advice.thai),
            reason.english + QStringLiteral(" The codes cannot be checked."),
            reason.thai + QStringLiteral(" จึงตรวจสอบรหัสไม่ได้")};
}

}  // namespace

ReferenceProblem ReferenceFileProblem(const DataError& error, const ModeFacts& facts,
                                      const QString& filePath) {
    // name is the bare file name. folder is the absolute folder written with the platform's native
    // separators, for showing to the clerk.
    const QFileInfo file(filePath);
    const QString name = file.fileName();
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    // Cases from DataErrorNumber and from OtherFileErrorNumber are matched against the same
    // number.
    switch (error.number()) {
        case DataErrorNumber::FileNotFound:
            return told(
                {QStringLiteral(
                     "The reference code file %1 is missing from the program folder (%2).")
                     .arg(name, folder),
                 QStringLiteral("ไม่พบแฟ้มรหัสอ้างอิง %1 ในโฟลเดอร์โปรแกรม (%2)").arg(name, folder)},
                {QStringLiteral("Put the file %1 in the program folder, then press Load.")
                     .arg(name),
                 QStringLiteral("กรุณานำแฟ้ม %1 มาไว้ในโฟลเดอร์โปรแกรม แล้วกด Load").arg(name)});
        // A file in an unrecognised format and a damaged file get the same message and advice.
        case OtherFileErrorNumber::UnrecognizedFormat:
        case DataErrorNumber::Damaged:
            return told(
                {QStringLiteral("The reference code file %1 in the program folder (%2) is "
                                "damaged or is not a database.")
                     .arg(name, folder),
                 QStringLiteral("แฟ้มรหัสอ้างอิง %1 ในโฟลเดอร์โปรแกรม (%2) เสียหายหรือไม่ใช่แฟ้มฐานข้อมูล")
                     .arg(name, folder)},
                {QStringLiteral("Copy a sound file %1 there again, then press Load.").arg(name),
                 QStringLiteral("กรุณาคัดลอกแฟ้ม %1 ที่ใช้ได้มาไว้แทน แล้วกด Load").arg(name)});
        case OtherFileErrorNumber::TableNotFound:
        // A missing table and a missing item share this message. It lists every column
        // ReferenceColumns gives for the mode, because the error does not say which one is absent.
        // No advice is given.
        case DataErrorNumber::ItemNotFound: {
            const QString columns = ReferenceColumns(facts).join(QStringLiteral(", "));
            return told(
                {QStringLiteral("The reference code file %1 lacks the table %2 or its columns %3.")
                     .arg(name, facts.referenceTable, columns),
                 QStringLiteral("แฟ้มรหัสอ้างอิง %1 ไม่มีตาราง %2 หรือคอลัมน์ %3 ที่ต้องใช้")
                     .arg(name, facts.referenceTable, columns)});
        }
        default:
            break;
    }
    // Any other number falls through to here, and the message quotes it. The second arg fills %2
    // after name has filled %1.
    return told({QStringLiteral("The reference code file %1 cannot be read (error %2).")
                     .arg(name)
                     .arg(error.number()),
                 QStringLiteral("อ่านแฟ้มรหัสอ้างอิง %1 ไม่ได้ (ข้อผิดพลาดหมายเลข %2)")
                     .arg(name)
                     .arg(error.number())});
}

ReferenceProblem ErrorListProblem(const DataError& error, const QString& filePath) {
    const QString name = QFileInfo(filePath).fileName();
    // A damaged database here may be either the reference file or the year's data file, so the
    // message names both.
    if (error.isDamaged())
        return told({QStringLiteral("The list cannot be read: the reference code file %1 or the "
                                    "service year's data file is damaged.")
                         .arg(name),
                     QStringLiteral("อ่านรายการไม่ได้ เพราะแฟ้มรหัสอ้างอิง %1 หรือแฟ้มข้อมูลของปีบริการเสียหาย")
                         .arg(name)});
    if (error.isLocked()) {
        // The clerk chose not to wait: the line in place of the list is all that is shown.
        ReferenceProblem problem = told(
            {QStringLiteral("The list was not read: another user is holding the service year's "
                            "data."),
             QStringLiteral("ยังไม่ได้อ่านรายการ เพราะมีผู้อื่นใช้งานข้อมูลของปีบริการอยู่")},
            {QStringLiteral("Press Load to try again."),
             QStringLiteral("กด Load เพื่ออ่านรายการอีกครั้ง")});
        // told never adds advice to the notices. Because the notice is all the clerk sees in this
        // case, the retry hint is appended to it by hand, giving "... The codes cannot be checked.
        // Press Load to try again.".
        problem.englishNotice += QStringLiteral(" Press Load to try again.");
        problem.thaiNotice += QStringLiteral(" กด Load เพื่ออ่านรายการอีกครั้ง");
        return problem;
    }
    return told(
        {QStringLiteral("The list cannot be read (error %1).").arg(error.number()),
         QStringLiteral("อ่านรายการที่ต้องตรวจสอบไม่ได้ (ข้อผิดพลาดหมายเลข %1)").arg(error.number())});
}

}  // namespace vx::codecorrection
