#include "exchange/merge/chronicservicemerge.h"

#include "chronic/services/servicerecord.h"
#include "core/data/connections.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "core/values/amounts.h"
#include "core/values/dateconversions.h"
#include "exchange/checks/networkcheck.h"
#include "exchange/merge/loggedlist.h"
#include "exchange/transfer/exchangemonth.h"

#include <QSqlQuery>
#include <QStringList>

namespace vx {

namespace {

QString pick(const QString& english, const QString& thai) {
    return BilingualText{english, thai}.pick();
}

void run(const QString& sql, const QVariantList& values = {}) {
    ExecuteSql(DataConnection(), sql, values);
}

const QString kSameKey = QStringLiteral(
    "f.TransactionNumber = %1.TransactionNumber AND f.MainHospitalCode = %1.MainHospitalCode AND "
    "f.SubHospitalCode = %1.SubHospitalCode");

// The sending hospital's services of the merged month for the file's patients:
// the month as the network hospital holds it now replaces them, whatever
// their numbers. Its values: monthRuleValues.
const QString kOfTheMonth = QStringLiteral(
    "(%1.SubHospitalCode = ? AND %1.ServiceDate >= ? AND %1.ServiceDate < ? AND "
    "%1.IDCardNumber IN (SELECT IDCardNumber FROM TransferFile.ChronicPayment))");

QVariantList monthRuleValues(const QString& hospital, const QDate& month) {
    return {hospital, month.toString(Qt::ISODate), NextMonth(month).toString(Qt::ISODate)};
}

// The services the clerk called the same service, moved, as they stood when
// asked: one the year holds otherwise by then is kept as another service.
const QString kMoved = QStringLiteral("MovedServices");

// The year's services the file's replace, by row.
const QString kReplaced = QStringLiteral("ReplacedServices");

// The year's services the file's replace: those of the month, and the same
// service (same key and card) on the same day or called moved, wherever it
// stands, so that a month merged again mends a row an earlier merge stored in
// another month or with a date of no month. Each kind is one statement led by
// the rows that name it, each finding the year's by its key.
void collectReplacedServices(const QString& hospital, const QDate& month) {
    run(QStringLiteral("DROP TABLE IF EXISTS temp.") + kReplaced);
    run(QStringLiteral("CREATE TEMP TABLE %1 (Row INTEGER PRIMARY KEY, TransactionNumber INTEGER, "
                       "MainHospitalCode TEXT, SubHospitalCode TEXT)")
            .arg(kReplaced));
    const QString insert = QStringLiteral(
                               "INSERT OR IGNORE INTO temp.%1 SELECT p.rowid, p.TransactionNumber, "
                               "p.MainHospitalCode, p.SubHospitalCode FROM ")
                               .arg(kReplaced);
    run(insert + QStringLiteral("main.ChronicPayment AS p WHERE ") +
            kOfTheMonth.arg(QStringLiteral("p")),
        monthRuleValues(hospital, month));
    run(insert + QStringLiteral("TransferFile.ChronicPayment AS f CROSS JOIN main.ChronicPayment "
                                "AS p ON %1 AND p.IDCardNumber IS f.IDCardNumber WHERE "
                                "date(f.ServiceDate) IS date(p.ServiceDate)")
                     .arg(kSameKey.arg(QStringLiteral("p"))));
    run(insert + QStringLiteral("temp.%1 AS a CROSS JOIN main.ChronicPayment AS p ON "
                                "p.TransactionNumber = a.TransactionNumber AND "
                                "p.MainHospitalCode = a.MainHospitalCode AND p.SubHospitalCode = "
                                "a.SubHospitalCode AND p.IDCardNumber IS a.IDCardNumber AND "
                                "p.ServiceDate IS a.ServiceDate")
                     .arg(kMoved));
}

// The services to be replaced that the file holds under no key and card of
// its own: the month rule removes them without a service of the file in
// their place.
std::vector<ServiceOfTheYear> collectRemovedServices() {
    std::vector<ServiceOfTheYear> removed;
    QSqlQuery q = ExecuteSql(
        DataConnection(),
        QStringLiteral("SELECT p.TransactionNumber, p.SubHospitalCode, p.IDCardNumber, "
                       "p.ServiceDate, p.TotalFee, p.Deleted FROM temp.%1 AS r CROSS JOIN "
                       "main.ChronicPayment AS p ON p.rowid = r.Row WHERE NOT EXISTS (SELECT 1 "
                       "FROM TransferFile.ChronicPayment AS f WHERE %2 AND f.IDCardNumber IS "
                       "p.IDCardNumber) ORDER BY p.SubHospitalCode, p.TransactionNumber")
            .arg(kReplaced, kSameKey.arg(QStringLiteral("p"))));
    while (q.next())
        removed.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                           q.value(3), q.value(4), q.value(5).toInt() != 0});
    return removed;
}

void deleteReplacedServices() {
    run(QStringLiteral("DELETE FROM main.ChronicDetail WHERE rowid IN (SELECT d.rowid FROM "
                       "temp.%1 AS r CROSS JOIN main.ChronicDetail AS d ON d.TransactionNumber = "
                       "r.TransactionNumber AND d.MainHospitalCode = r.MainHospitalCode AND "
                       "d.SubHospitalCode = r.SubHospitalCode)")
            .arg(kReplaced));
    run(QStringLiteral("DELETE FROM main.ChronicPayment WHERE rowid IN (SELECT Row FROM temp.%1)")
            .arg(kReplaced));
}

QVariantList serviceYearValues(const QDate& month) {
    const QDate first(month.year(), 1, 1);
    return {first.toString(Qt::ISODate), first.addYears(1).toString(Qt::ISODate)};
}

// A service the year holds under a key of the file is, once the file's
// replaced ones are gone, another service: another patient's (the main
// hospital's own save for the network hospital, or one whose number the
// network hospital gave again), or one of the same patient on another day. It
// takes the next number free in the year and the file, drawn from the main
// hospital's own series, with its diagnoses; the file's keeps its number,
// under which the network hospital holds it.
std::vector<RenumberedService> renumberOtherServices(const QDate& month) {
    std::vector<RenumberedService> found;
    QSqlQuery q = ExecuteSql(
        DataConnection(),
        QStringLiteral("SELECT p.TransactionNumber, p.MainHospitalCode, p.SubHospitalCode, "
                       "p.IDCardNumber, p.ServiceDate, p.ServiceDate >= ? AND p.ServiceDate < ?, "
                       "p.IDCardNumber IS f.IDCardNumber AS samePatient FROM "
                       "TransferFile.ChronicPayment AS f JOIN main.ChronicPayment AS p ON %1 ORDER "
                       "BY samePatient, p.SubHospitalCode, p.TransactionNumber")
            .arg(kSameKey.arg(QStringLiteral("p"))),
        serviceYearValues(month));
    while (q.next())
        found.push_back({q.value(0).toInt(), 0, q.value(1).toString(), q.value(2).toString(),
                         q.value(3).toString(), q.value(4), q.value(5).toBool(),
                         q.value(6).toBool()});
    const QStringList holders = {QStringLiteral("main.ChronicPayment"),
                                 QStringLiteral("main.ChronicDetail"),
                                 kTransferSchema + QStringLiteral(".ChronicPayment"),
                                 kTransferSchema + QStringLiteral(".ChronicDetail")};
    for (RenumberedService& s : found) {
        s.to = NextFreeServiceNumber(state().ThisSubHospitalCode, s.mainHospitalCode,
                                     s.subHospitalCode, holders);
        for (const QString& table :
             {QStringLiteral("ChronicPayment"), QStringLiteral("ChronicDetail")})
            run(QStringLiteral("UPDATE main.%1 SET TransactionNumber = ? WHERE TransactionNumber "
                               "= ? AND MainHospitalCode = ? AND SubHospitalCode = ?")
                    .arg(table),
                {s.to, s.from, s.mainHospitalCode, s.subHospitalCode});
    }
    return found;
}

// ---- what the clerk reads ----

// A date as the windows show it. Any text but the program's own forms
// ("yyyy-MM-dd", with "HH:mm:ss" or not) is shown as stored, beside what the
// windows would read in it: the exports compare the stored text.
QString shownDate(const QVariant& value) {
    const QString text = value.toString();
    if (text.isEmpty()) return pick(QStringLiteral("none"), QStringLiteral("ไม่มี"));
    const QDate date = ToDateOrEmpty(value);
    const bool ownForm = date.isValid() && text.startsWith(date.toString(Qt::ISODate)) &&
                         (text.size() == 10 || (text.size() == 19 && text.at(10) == u' '));
    if (ownForm) return ToShortDateText(date);
    const QString stored = QLatin1Char('\'') + text + QLatin1Char('\'');
    return date.isValid() ? stored + QStringLiteral(" (") + ToShortDateText(date) + QLatin1Char(')')
                          : stored;
}

QString shownAmount(const QVariant& value) {
    return FormatAmount(value.isNull() ? QVariant(0) : value);
}

QString shownMark(bool deleted) {
    return deleted ? pick(QStringLiteral("deleted"), QStringLiteral("ลบแล้ว"))
                   : pick(QStringLiteral("not deleted"), QStringLiteral("ไม่ได้ลบ"));
}

// A service's number, hospital, card, date, amount and deletion mark.
QString serviceText(const ServiceOfTheYear& s) {
    return pick(QStringLiteral("No. %1: hospital %2, card %3, service date %4, amount %5, %6"),
                QStringLiteral("เลขที่ %1: รพ. %2 เลขบัตรประชาชน %3 วันที่รักษา %4 จำนวนเงิน %5 %6"))
        .arg(s.number)
        .arg(s.subHospitalCode, s.idCardNumber, shownDate(s.serviceDate), shownAmount(s.totalFee),
             shownMark(s.deleted));
}

struct ServiceOfAnotherDate {
    ServiceOfTheYear held;
    QVariant fileServiceDate;
    QVariant fileTotalFee;
    bool fileDeleted = false;
};

// The year's services that a file service of the same key and card, on
// another day, would replace, kept in the work table as they stand now. The
// services of the month are replaced in any case.
std::vector<ServiceOfAnotherDate> collectServicesOfAnotherDate(const QString& hospital,
                                                               const QDate& month) {
    DropChronicMergeTables();
    run(QStringLiteral("CREATE TEMP TABLE %1 (TransactionNumber, MainHospitalCode, "
                       "SubHospitalCode, IDCardNumber, ServiceDate, TotalFee, Deleted, "
                       "FileServiceDate, FileTotalFee, FileDeleted)")
            .arg(kMoved));
    run(QStringLiteral("INSERT INTO temp.%1 SELECT p.TransactionNumber, p.MainHospitalCode, "
                       "p.SubHospitalCode, p.IDCardNumber, p.ServiceDate, p.TotalFee, p.Deleted, "
                       "f.ServiceDate, f.TotalFee, f.Deleted FROM TransferFile.ChronicPayment AS "
                       "f JOIN main.ChronicPayment AS p ON %2 AND p.IDCardNumber IS f.IDCardNumber "
                       "WHERE date(p.ServiceDate) IS NOT date(f.ServiceDate) AND NOT COALESCE(%3, "
                       "0)")
            .arg(kMoved, kSameKey.arg(QStringLiteral("p")), kOfTheMonth.arg(QStringLiteral("p"))),
        monthRuleValues(hospital, month));
    std::vector<ServiceOfAnotherDate> found;
    QSqlQuery q = ExecuteSql(
        DataConnection(),
        QStringLiteral("SELECT TransactionNumber, SubHospitalCode, IDCardNumber, ServiceDate, "
                       "TotalFee, Deleted, FileServiceDate, FileTotalFee, FileDeleted FROM "
                       "temp.%1 ORDER BY SubHospitalCode, TransactionNumber")
            .arg(kMoved));
    while (q.next())
        found.push_back({{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                          q.value(3), q.value(4), q.value(5).toInt() != 0},
                         q.value(6),
                         q.value(7),
                         q.value(8).toInt() != 0});
    return found;
}

QString lineOf(const ServiceOfAnotherDate& s) {
    return serviceText(s.held) +
           pick(QStringLiteral("; in the file: service date %1, amount %2, %3"),
                QStringLiteral(" ในไฟล์: วันที่รักษา %1 จำนวนเงิน %2 %3"))
               .arg(shownDate(s.fileServiceDate), shownAmount(s.fileTotalFee),
                    shownMark(s.fileDeleted));
}

QString question(StepLog& log, const std::vector<ServiceOfAnotherDate>& found) {
    ListSection list{pick(QStringLiteral("These chronic services of the year bear the number and "
                                         "card of a service of the file, with another service "
                                         "date:"),
                          QStringLiteral("บริการผู้ป่วยเรื้อรังในปีการให้บริการต่อไปนี้ "
                                         "มีเลขที่และเลขบัตรประชาชนเดียวกับบริการในไฟล์ "
                                         "แต่วันที่รักษาต่างกัน:")),
                     {}};
    for (const ServiceOfAnotherDate& s : found) list.lines << lineOf(s);
    return LogAndListForBox(log, {list}).mid(2) +
           pick(QStringLiteral("\n\nYes: the same service, moved: the file's replaces the "
                               "year's.\nNo: other services: both are kept, the year's under a "
                               "new number.\nCancel: nothing of the file is merged."),
                QStringLiteral("\n\nกด Yes ถ้าเป็นบริการเดียวกันที่ย้ายวันที่: บริการในไฟล์จะแทนที่บริการเดิม"
                               "\nกด No ถ้าเป็นบริการคนละครั้ง: เก็บไว้ทั้งสองบริการ "
                               "บริการเดิมจะได้รับเลขที่ใหม่\nกด Cancel เพื่อไม่รับข้อมูลใดของไฟล์นี้"));
}

// The clerk's answer as the log keeps it, under the list it answers.
QString answerForLog(const QString& answer) {
    if (answer == QLatin1String("Yes"))
        return pick(QStringLiteral("Answered Yes: the same services, moved: the file's replace "
                                   "those listed."),
                    QStringLiteral("ตอบ Yes: เป็นบริการเดียวกันที่ย้ายวันที่ บริการในไฟล์แทนที่บริการที่แสดงข้างต้น"));
    if (answer == QLatin1String("No"))
        return pick(QStringLiteral("Answered No: other services: those listed are kept under "
                                   "new numbers."),
                    QStringLiteral("ตอบ No: เป็นบริการคนละครั้ง เก็บบริการที่แสดงข้างต้นไว้ภายใต้เลขที่ใหม่"));
    return pick(QStringLiteral("Answered Cancel: nothing of the file is merged."),
                QStringLiteral("ตอบ Cancel: ไม่รับข้อมูลใดของไฟล์นี้"));
}

QString renumberedLine(const RenumberedService& s) {
    const QString line =
        pick(QStringLiteral("No. %1 is now %2: hospital %3, card %4, service date %5"),
             QStringLiteral("เลขที่ %1 เป็น %2: รพ. %3 เลขบัตรประชาชน %4 วันที่รักษา %5"))
            .arg(s.from)
            .arg(s.to)
            .arg(s.subHospitalCode, s.idCardNumber, shownDate(s.serviceDate));
    const QDate served = ToDateOrEmpty(s.serviceDate);
    if (s.inServiceYear && served.isValid())
        return line + pick(QStringLiteral("; send month %1 to the agency again."),
                           QStringLiteral(" กรุณาส่งข้อมูลเดือน %1 ไปยังส่วนกลางอีกครั้ง"))
                          .arg(ShownMonthText(served));
    return line + pick(QStringLiteral("; this date lies in no month of the service year, so no "
                                      "month sends the service to the agency."),
                       QStringLiteral(" วันที่รักษานี้ไม่อยู่ในเดือนใดของปีการให้บริการ "
                                      "จึงไม่มีเดือนใดส่งบริการนี้ไปยังส่วนกลาง"));
}

}  // namespace

bool AskAboutServicesOfAnotherDate(const QString& hospital, const QDate& month, StepLog& log) {
    const std::vector<ServiceOfAnotherDate> found = collectServicesOfAnotherDate(hospital, month);
    if (found.empty()) return true;
    const QString answer = PlatformMessageBox(
        question(log, found), QStringLiteral("Import"), QStringLiteral("question"),
        {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")});
    log.line(answerForLog(answer));
    log.publish();
    if (answer == QLatin1String("No")) run(QStringLiteral("DELETE FROM temp.") + kMoved);
    return answer == QLatin1String("Yes") || answer == QLatin1String("No");
}

RoomMade MakeRoomForFileServices(const QString& hospital, const QDate& month) {
    RoomMade made;
    collectReplacedServices(hospital, month);
    made.removed = collectRemovedServices();
    deleteReplacedServices();
    made.renumbered = renumberOtherServices(month);
    return made;
}

void DropChronicMergeTables() {
    QSqlQuery q(DataConnection());
    q.exec(QStringLiteral("DROP TABLE IF EXISTS temp.") + kMoved);
    q.exec(QStringLiteral("DROP TABLE IF EXISTS temp.") + kReplaced);
}

std::vector<ListSection> MergeNoteSections(const RoomMade& made) {
    ListSection removed{
        pick(QStringLiteral("Chronic services of the month that the file does not hold were "
                            "removed, as the file's month replaces them:"),
             QStringLiteral("บริการผู้ป่วยเรื้อรังของเดือนนี้ที่ไม่มีในไฟล์ ถูกลบออก "
                            "เนื่องจากข้อมูลของเดือนในไฟล์แทนที่ข้อมูลเดิม:")),
        {}};
    ListSection others{pick(QStringLiteral("Chronic services of other patients held under a "
                                           "number of the file were given new numbers:"),
                            QStringLiteral("บริการผู้ป่วยเรื้อรังของผู้ป่วยรายอื่นที่ใช้เลขที่เดียวกับในไฟล์ "
                                           "ได้รับเลขที่ใหม่:")),
                       {}};
    ListSection samePatients{
        pick(QStringLiteral("Other chronic services of the same patients, held under a number "
                            "of the file, were given new numbers:"),
             QStringLiteral("บริการผู้ป่วยเรื้อรังของผู้ป่วยรายเดียวกันที่ใช้เลขที่เดียวกับในไฟล์ "
                            "แต่เป็นบริการคนละครั้ง ได้รับเลขที่ใหม่:")),
        {}};
    for (const ServiceOfTheYear& s : made.removed) removed.lines << serviceText(s);
    for (const RenumberedService& s : made.renumbered)
        (s.samePatient ? samePatients : others).lines << renumberedLine(s);
    return {removed, others, samePatients};
}

}  // namespace vx
