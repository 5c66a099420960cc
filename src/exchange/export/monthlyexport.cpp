#include "exchange/export/monthlyexport.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/files/sharedfolder.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "core/values/hospitalcodes.h"
#include "exchange/checks/sendablevalues.h"
#include "exchange/export/monthdelivery.h"
#include "exchange/merge/mainmerge.h"
#include "exchange/receipt/receivedtables.h"
#include "exchange/transfer/exchangemonth.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/transfer/transferfill.h"
#include "exchange/transfer/workfiles.h"
#include "exchange/transfer/workowner.h"
#include "yeardata/schema/schema.h"
#include "yeardata/yeardb/yeardb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <fcntl.h>
#include <unistd.h>

#include <climits>

#include <algorithm>
#include <functional>

namespace vx {

namespace {

const QString kWorkingConnection = QStringLiteral("ExchangeWorkingDatabase");
const QString kCheckConnection = QStringLiteral("ExchangeWorkingDatabaseCheck");
// How many values the agency would refuse are listed at most.
constexpr int kListedUnsendable = 10;
// The last service year of monthly outpatient totals (2547, Gregorian 2004).
constexpr int kLastMonthlyYear = 2004;

bool isCentral(const ExportRequest& r) {
    return r.scope != TransferScope::Network;
}

QString bilingual(const QString& english, const QString& thai) {
    return state().LanguageFlag == 1 ? thai : english;
}

QString failureText(const ExportRequest& r) {
    return isCentral(r) ? QStringLiteral("การส่งข้อมูลส่วนกลางไม่สมบูรณ์")
                        : QStringLiteral("การส่งข้อมูลไปยังโรงพยาบาลหลักไม่สมบูรณ์");
}

void showFailure(const ExportRequest& r, const QString& reason = QString()) {
    QString text = failureText(r);
    if (!reason.isEmpty()) text += QLatin1Char('\n') + reason;
    PlatformMessageBox(text, isCentral(r) ? QStringLiteral("ZRN") : QString(),
                       QStringLiteral("critical"));
}

void showCancelled(const ExportRequest& r, const QString& reason) {
    if (!isCentral(r)) return showFailure(r, reason);
    QString text = bilingual(QStringLiteral("Export Data to Main Hospital has been canceled ...."),
                             QStringLiteral("การส่งข้อมูลไปยังส่วนกลางถูกยกเลิก"));
    if (!reason.isEmpty()) text += QLatin1Char('\n') + reason;
    PlatformMessageBox(text, QString(), QStringLiteral("critical"));
}

// afterwards: steps after the month was sent that failed, told as warnings.
void showSent(const ExportRequest& r, const QString& leftBehind, const QStringList& afterwards) {
    QString text = bilingual(QStringLiteral("Export Data to Main Hospital completed ...."),
                             isCentral(r) ? QStringLiteral("การส่งข้อมูลไปยังส่วนกลางเรียบร้อยแล้ว")
                                          : QStringLiteral("การส่งข้อมูลไปยังโรงพยาบาลหลักเรียบร้อยแล้ว"));
    if (!leftBehind.isEmpty()) text += QLatin1Char('\n') + leftBehind;
    for (const QString& warning : afterwards) text += QLatin1Char('\n') + warning;
    PlatformMessageBox(
        text, QString(),
        afterwards.isEmpty() ? QStringLiteral("information") : QStringLiteral("warning"));
}

// This hospital's own row and its main hospital's name.
TransferDescription ownRow(const ExportRequest& r) {
    const QString typeTest = isCentral(r) ? QStringLiteral("s.HospitalType = 'MAIN'")
                                          : QStringLiteral("s.HospitalType <> 'MAIN'");
    QSqlQuery q = ExecuteSql(
        DataConnection(),
        QStringLiteral("SELECT s.MainHospitalCode, m.FullName, s.SubHospitalCode, s.FullName, "
                       "s.HospitalType FROM SubHospital AS s LEFT JOIN MainHospital AS m "
                       "ON m.MainHospitalCode = s.MainHospitalCode "
                       "WHERE s.ThisHospital = 1 AND ") +
            typeTest);
    if (!q.next())
        RaiseDataError(DataErrorNumber::NoCurrentRow,
                       QStringLiteral("This hospital's own record is missing."));
    TransferDescription d;
    d.month = DescriptionMonthText(r.month);
    d.mainHospitalCode = q.value(0).toString();
    d.mainHospitalName = q.value(1).toString();
    d.subHospitalCode = q.value(2).toString();
    d.subHospitalName = q.value(3).toString();
    d.hospitalType = isCentral(r) ? QStringLiteral("MAIN") : q.value(4).toString();
    d.description = ScopeDescription(r.scope);
    return d;
}

// The hospital codes the file's name is made of, each with the column that
// holds it.
QList<std::pair<QString, QString>> nameParts(const ExportRequest& r, const TransferDescription& own,
                                             const QString& code7) {
    if (!isCentral(r))
        return {{own.subHospitalCode, QStringLiteral("SubHospital.SubHospitalCode")}};
    QList<std::pair<QString, QString>> parts = {
        {code7, QStringLiteral("HospitalCodeTrans.HospitalCode7Digit")},
        {own.mainHospitalCode, QStringLiteral("SubHospital.MainHospitalCode")}};
    if (r.scope == TransferScope::One)
        parts.append({r.hospitalCode, QStringLiteral("SubHospital.SubHospitalCode")});
    return parts;
}

// A code shown in a message: a long one cut short.
QString shownCode(const QString& code) {
    constexpr int kShown = 20;
    return code.size() > kShown ? code.left(kShown) + QStringLiteral("...") : code;
}

// The longest name an export writes beside the month's file: a copy of the
// file sent before, kept aside, while it is written.
QString longestNameBeside(const QString& zipName) {
    return QLatin1Char('.') + KeptCopyName(zipName) + QStringLiteral(".part-") +
           QString(13, QLatin1Char('x'));
}

// A code that would lead the file out of its folder, give it a name no
// receiver expects, or no name at all, told before any file is made; empty
// text when all fit.
QString unfitNamePart(const QList<std::pair<QString, QString>>& parts, const QString& zipName) {
    for (const auto& [code, column] : parts) {
        if (code.isEmpty())
            return bilingual(
                QStringLiteral("The hospital code (%1) is empty: the file's name is made of it. "
                               "Enter the code, then export again.")
                    .arg(column),
                QStringLiteral("รหัสโรงพยาบาล (%1) ว่างอยู่ ซึ่งต้องใช้เป็นส่วนหนึ่งของชื่อไฟล์ "
                               "กรุณากรอกรหัสแล้วส่งข้อมูลใหม่")
                    .arg(column));
        if (FitsFileName(code)) continue;
        return bilingual(
            QStringLiteral("The hospital code '%1' (%2) cannot be part of a file name: a "
                           "hospital code holds digits and English letters only. Correct the "
                           "code, then export again.")
                .arg(code, column),
            QStringLiteral("รหัสโรงพยาบาล '%1' (%2) ใช้เป็นส่วนหนึ่งของชื่อไฟล์ไม่ได้ "
                           "รหัสโรงพยาบาลมีได้เฉพาะตัวเลขและตัวอักษรภาษาอังกฤษ "
                           "กรุณาแก้ไขรหัสแล้วส่งข้อมูลใหม่")
                .arg(code, column));
    }
    if (QFile::encodeName(longestNameBeside(zipName)).size() <= NAME_MAX) return QString();
    const auto longest = std::max_element(
        parts.cbegin(), parts.cend(),
        [](const auto& a, const auto& b) { return a.first.size() < b.first.size(); });
    return bilingual(
        QStringLiteral("The hospital code '%1' (%2) is %3 characters long: the file's name made "
                       "of it would be longer than a file name may be. Correct the code, then "
                       "export again.")
            .arg(shownCode(longest->first), longest->second)
            .arg(longest->first.size()),
        QStringLiteral("รหัสโรงพยาบาล '%1' (%2) ยาว %3 ตัวอักษร ชื่อไฟล์ที่ได้จะยาวเกินกว่าที่ชื่อไฟล์จะมีได้ "
                       "กรุณาแก้ไขรหัสแล้วส่งข้อมูลใหม่")
            .arg(shownCode(longest->first), longest->second)
            .arg(longest->first.size()));
}

QString baseName(const ExportRequest& r, const TransferDescription& own, const QString& code7) {
    if (!isCentral(r)) return NetworkBaseName(own.subHospitalCode, r.month);
    return CentralBaseName(code7, own.mainHospitalCode, r.month, r.scope, r.hospitalCode);
}

QString progressCaption(const QString& table) {
    if (table == QLatin1String("OutpatientHdr2")) return QStringLiteral("EndIOutpatientHdr2");
    if (table == QLatin1String("OutpatientChargesDtl2"))
        return QStringLiteral("EndOutpatientChargesDtl");
    return QStringLiteral("End") + table;
}

TransferContent contentOf(const ExportRequest& r) {
    TransferContent content{r.scope, r.month, r.hospitalCode,
                            state().ServiceYearNumber > kLastMonthlyYear};
    if (!isCentral(r)) content.perVisitYear = true;
    return content;
}

void fillWorkingDatabase(const ExportRequest& r, const QString& databasePath,
                         const TransferDescription& own) {
    try {
        FillTransferDatabase(OpenSqliteConnection(kWorkingConnection, databasePath),
                             YearFilePath(state().YearDbName), contentOf(r), own,
                             [&r](const QString& table) {
                                 if (r.progress) r.progress(progressCaption(table));
                             });
    } catch (...) {
        CloseConnection(kWorkingConnection);
        throw;
    }
    CloseConnection(kWorkingConnection);
}

// The tables of the file that its receiver reads: the merge reads a network
// file; the agency receives its own tables of a central file, and the
// per-visit tables travel as they are.
QStringList readTables(const ExportRequest& r) {
    if (!isCentral(r)) return MergedTables();
    QStringList tables;
    for (const ReceivedTable& t : ReceivedTables()) tables << t.name;
    return tables;
}

// In a year of per-visit records no window of any edition reaches a chronic
// service: the chronic service window serves the years up to 2547.
bool chronicOutOfReach() {
    return state().ServiceYearNumber > kLastMonthlyYear;
}

bool isChronicService(const UnfitText& unfit) {
    return unfit.table == QLatin1String("ChronicPayment");
}

enum class Marked { Live, Deleted };

// The rows of the year in the export's scope that no month's file would carry,
// by the date that places them in their month (their details follow their
// header): left in the year, they would never be sent, nor, once deleted,
// their deletion. Up to most, of the tables that take.
std::vector<UnfitText> rowsOfNoMonth(const ExportRequest& r, Marked marked,
                                     const std::function<bool(const QString&)>& takes, int most) {
    const TransferContent content = contentOf(r);
    // The window sends only months of the open service year.
    const QDate first(r.month.year(), 1, 1);
    const RowCondition scope = ScopeCondition(content, QStringLiteral("main"));
    std::vector<UnfitText> found;
    for (const MonthPlacedTable& placed : MonthPlacedTables(content, first, first.addYears(1))) {
        if (int(found.size()) >= most) break;
        if (!takes(placed.table)) continue;
        const bool hasMark = schema::findColumn(placed.table, QStringLiteral("Deleted"));
        if (marked == Marked::Deleted && !hasMark) continue;
        RowCondition only = scope;
        if (hasMark)
            only.sql += (only.sql.isEmpty() ? QString() : QStringLiteral(" AND ")) +
                        (marked == Marked::Live ? QStringLiteral("COALESCE(t.Deleted, 0) = 0")
                                                : QStringLiteral("COALESCE(t.Deleted, 0) <> 0"));
        for (UnfitText& unfit : FindRowsOfNoMonth(
                 DataConnection(), placed, QLatin1Char('"') + placed.table + QLatin1Char('"'), only,
                 most - int(found.size())))
            found.push_back(std::move(unfit));
    }
    return found;
}

// One listed row, its date as the windows show it beside what is stored.
QString listedLine(UnfitText unfit) {
    if (!unfit.shownDate.isEmpty())
        unfit.value += QStringLiteral(" (") + unfit.shownDate + QLatin1Char(')');
    return QStringLiteral("- ") + bilingual(unfit.english(), unfit.thai());
}

void appendList(QStringList& lines, const std::vector<UnfitText>& listed) {
    for (const UnfitText& unfit : listed) lines << listedLine(unfit);
    if (listed.size() >= size_t(kListedUnsendable))
        lines << bilingual(QStringLiteral("(there may be more)"),
                           QStringLiteral("(อาจมีรายการอื่นอีก)"));
}

// What a network hospital's clerk can do about a live chronic service of no
// month in a year up to 2547: the edition's service window shows chronic
// services and withdraws them, and a withdrawn one holds no month back.
QString withdrawChronicService() {
    return bilingual(QStringLiteral("A chronic service cannot be corrected in this edition: "
                                    "withdraw it (Transactions > Chronic Patient, ค้นหา, then "
                                    "Delete) and send the month again."),
                     QStringLiteral("บริการผู้ป่วยเรื้อรังแก้ไขในโปรแกรมนี้ไม่ได้ กรุณายกเลิกรายการ "
                                    "(งาน > การให้บริการผู้ป่วยเรื้อรัง, ค้นหา แล้ว ลบข้อมูล) "
                                    "แล้วส่งข้อมูลเดือนนี้ใหม่"));
}

// The values of the filled working database that the receiver would refuse,
// and the live rows of the year that no month would send and a clerk can
// correct, listed for the user; empty text when the month may be sent. Such
// values reach the year through imports and earlier merges, never through a
// save.
QString unsendableValues(const ExportRequest& r, const QString& databasePath) {
    SqliteOpenOptions options;
    options.readOnly = true;
    std::vector<UnfitText> found;
    try {
        found = FindUnsendableValues(OpenSqliteConnection(kCheckConnection, databasePath, options),
                                     readTables(r), kListedUnsendable);
    } catch (...) {
        CloseConnection(kCheckConnection);
        throw;
    }
    CloseConnection(kCheckConnection);
    const bool outOfReach = chronicOutOfReach();
    const auto correctable = [outOfReach](const QString& table) {
        return !outOfReach || table != QLatin1String("ChronicPayment");
    };
    const int room = kListedUnsendable - int(found.size());
    const std::vector<UnfitText> noMonth = rowsOfNoMonth(r, Marked::Live, correctable, room);
    found.insert(found.end(), noMonth.begin(), noMonth.end());
    if (found.empty()) return QString();
    QStringList lines = {
        isCentral(r)
            ? bilingual(QStringLiteral("The agency would refuse these values of the year. Correct "
                                       "the records and send the month again:"),
                        QStringLiteral("ส่วนกลางจะไม่รับข้อมูลต่อไปนี้ของปีงบประมาณ "
                                       "กรุณาแก้ไขรายการแล้วส่งข้อมูลเดือนนี้ใหม่:"))
            : bilingual(QStringLiteral("The main hospital would refuse these values of the year. "
                                       "Correct the records and send the month again:"),
                        QStringLiteral("โรงพยาบาลหลักจะไม่รับข้อมูลต่อไปนี้ของปีงบประมาณ "
                                       "กรุณาแก้ไขรายการแล้วส่งข้อมูลเดือนนี้ใหม่:"))};
    appendList(lines, found);
    if (!isCentral(r) && std::any_of(noMonth.begin(), noMonth.end(), isChronicService))
        lines << withdrawChronicService();
    return lines.join(QLatin1Char('\n'));
}

// The rows of the scope that no month carries and that do not hold the month
// back, told after it was sent: deleted records, whose deletion therefore
// never reaches the receiver, and chronic services no window here reaches.
QString rowsLeftBehind(const ExportRequest& r) {
    QStringList lines;
    const std::vector<UnfitText> deleted = rowsOfNoMonth(
        r, Marked::Deleted, [](const QString&) { return true; }, kListedUnsendable);
    if (!deleted.empty()) {
        lines << (isCentral(r)
                      ? bilingual(QStringLiteral("These deleted records fall in no month of the "
                                                 "service year: they were not sent, and the agency "
                                                 "will not learn of their deletion:"),
                                  QStringLiteral("รายการที่ลบแล้วต่อไปนี้ไม่อยู่ในเดือนใดของปีการให้บริการ "
                                                 "จึงไม่ได้ส่งไป และส่วนกลางจะไม่ทราบว่ารายการถูกลบ:"))
                      : bilingual(
                            QStringLiteral("These deleted records fall in no month of the "
                                           "service year: they were not sent, and the main "
                                           "hospital will not learn of their deletion:"),
                            QStringLiteral("รายการที่ลบแล้วต่อไปนี้ไม่อยู่ในเดือนใดของปีการให้บริการ "
                                           "จึงไม่ได้ส่งไป และโรงพยาบาลหลักจะไม่ทราบว่ารายการถูกลบ:")));
        appendList(lines, deleted);
    }
    if (chronicOutOfReach()) {
        const std::vector<UnfitText> services = rowsOfNoMonth(
            r, Marked::Live,
            [](const QString& table) { return table == QLatin1String("ChronicPayment"); },
            kListedUnsendable);
        if (!services.empty()) {
            lines << bilingual(
                QStringLiteral("These chronic services fall in no month of the "
                               "service year and were not sent; no window of this "
                               "edition changes a chronic service of a year after "
                               "2547:"),
                QStringLiteral("บริการผู้ป่วยเรื้อรังต่อไปนี้ไม่อยู่ในเดือนใดของปีการให้บริการ "
                               "จึงไม่ได้ส่งไป และไม่มีหน้าจอใดของโปรแกรมนี้แก้ไขบริการผู้ป่วยเรื้อรัง"
                               "ของปีหลัง 2547 ได้:"));
            appendList(lines, services);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// What a step after the commit that failed is told as: the month was sent.
QString afterSentText(const QString& why) {
    return bilingual(
        QStringLiteral("The month was sent and counts as sent; a step after it failed: ") + why,
        QStringLiteral("ส่งข้อมูลเดือนนี้แล้วและบันทึกว่าส่งแล้ว แต่ขั้นตอนหลังจากนั้นไม่สำเร็จ: ") + why);
}

// Puts the staged copies in place and marks as sent what the file carries, as
// one step under the year's write lock, which every export's placing and every
// save takes: no other export places a file of the month between the check
// that none did since this one was filled and this file's placing, and the
// marks commit only once both copies are in place (a kill before leaves
// copies whose visits are not marked). False, with the files sent before put
// back or never replaced, when another export overtook this one, a copy could
// not be placed or the commit failed (reason tells why). Once the marks are
// committed nothing is taken back: a later step's failure is told in
// afterwards.
bool placeAndMark(const ExportRequest& r, const QString& databasePath, MonthDelivery& delivery,
                  QString* reason, QStringList* afterwards) {
    const QSqlDatabase db = DataConnection();
    const auto place = [&] { return delivery.place(reason); };
    QString detached;
    const bool marking = isCentral(r) && state().ServiceYearNumber > kLastMonthlyYear;
    try {
        if (marking) {
            if (!MarkMonthExported(db, contentOf(r), databasePath, place, &detached)) return false;
        } else {
            BeginWriteTransaction(db);
            try {
                if (!place()) {
                    RollbackWriteTransaction(db);
                    return false;
                }
                CommitWriteTransaction(db);
            } catch (...) {
                RollbackWriteTransaction(db);
                throw;
            }
        }
    } catch (const DataError& error) {
        const QString left = delivery.takeBack();
        *reason = error.description();
        TellAlso(reason, left);
        return false;
    } catch (...) {
        delivery.takeBack();
        throw;
    }
    if (!detached.isEmpty())
        *afterwards << afterSentText(QStringLiteral("DETACH DATABASE: ") + detached);
    try {
        ExportStepDone("committed");
    } catch (const DataError& error) {
        *afterwards << afterSentText(error.description());
    }
    if (marking && r.progress) r.progress(QStringLiteral("EndUpdateExported"));
    const QString left = delivery.settle();
    if (!left.isEmpty()) *afterwards << left;
    ExportStepDone("settled");
    return true;
}

}  // namespace

ExportOutcome RunMonthlyExport(const ExportRequest& r) {
    ExportOutcome outcome;
    TransferDescription own;
    QString base;
    QString unfit;
    try {
        own = ownRow(r);
        const QString code7 = isCentral(r) ? HospitalCode9To7(own.mainHospitalCode) : QString();
        base = baseName(r, own, code7);
        unfit = unfitNamePart(nameParts(r, own, code7), base + QStringLiteral(".zip"));
    } catch (const DataError& error) {
        showFailure(r, error.description());
        return outcome;
    }
    if (!unfit.isEmpty()) {
        showFailure(r, unfit);
        return outcome;
    }
    const QString work = MakeWorkSubfolder(QStringLiteral("export"));
    const HeldWorkFolder* held = HeldWorkFolderAt(work);
    if (!held) {
        showFailure(r, WorkFolderUnwritableText());
        return outcome;
    }
    const QString templateFile = state().AppFolder + QStringLiteral("/ZRN_Transfer.mdb");
    const QString databaseName = base + QStringLiteral(".mdb");
    const QString zipName = base + QStringLiteral(".zip");
    outcome.databasePath = held->filePath(databaseName);
    QString reason;
    if (!CopyIntoWorkFolder(templateFile, *held, databaseName, &reason)) {
        RemoveTransferFiles(outcome.databasePath);
        outcome.databasePath.clear();
        showFailure(r, reason);
        return outcome;
    }
    MakeSharedFolder(state().AppFolder + QStringLiteral("/SentData"));
    MonthDelivery delivery(DataConnection(), *held,
                           {QDir(r.outputFolder).filePath(zipName),
                            state().AppFolder + QStringLiteral("/SentData/") + zipName});
    if (r.progress) r.progress(QString());
    QString leftBehind;
    try {
        // Before the fill reads the year: a file another export places from
        // now on carries a later year than this one.
        delivery.look();
        fillWorkingDatabase(r, outcome.databasePath, own);
        // Before anything is zipped, delivered or marked as sent: the merge
        // and the agency refuse the whole month for one value they cannot take.
        reason = unsendableValues(r, outcome.databasePath);
        if (reason.isEmpty()) leftBehind = rowsLeftBehind(r);
    } catch (const DataError& error) {
        showFailure(r, ShownWorkText(error.description(), *held));
        return outcome;
    }
    if (r.progress) r.progress(QString());
    if (!reason.isEmpty()) {
        showFailure(r, reason);
        return outcome;
    }
    const QByteArray zipNative = QFile::encodeName(zipName);
    if (!ZipTransferDatabase(outcome.databasePath, held->filePath(zipName), &reason)) {
        ::unlinkat(held->fd(), zipNative.constData(), 0);
        showFailure(r, ShownWorkText(reason, *held));
        return outcome;
    }
    if (isCentral(r))
        PlatformMessageBox(QStringLiteral("กำลังอยู่ระหว่างการส่งข้อมูล\nกรุณารอสักครู่"),
                           QStringLiteral("Please Wait"), QStringLiteral("warning"));
    if (!delivery.stage(zipName, &reason)) {
        ::unlinkat(held->fd(), zipNative.constData(), 0);
        showCancelled(r, reason);
        return outcome;
    }
    QStringList afterwards;
    const bool delivered = placeAndMark(r, outcome.databasePath, delivery, &reason, &afterwards);
    // Placed, the zip went into its last place; otherwise it goes here.
    ::unlinkat(held->fd(), zipNative.constData(), 0);
    if (!delivered) {
        showCancelled(r, reason);
        return outcome;
    }
    outcome.sent = true;
    showSent(r, leftBehind, afterwards);
    return outcome;
}

}  // namespace vx
