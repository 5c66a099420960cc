#include "imports/insuredpersons/insuredpersonimport.h"

#include "core/data/dataerror.h"
#include "core/data/fieldconvert.h"
#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"
#include "core/files/ziptool.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "core/values/datereading.h"
#include "core/values/hospitalcodes.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/transfer/workfiles.h"
#include "exchange/transfer/workowner.h"
#include "imports/importjobs/valuefaults.h"
#include "imports/insuredpersons/insuredpersonfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <algorithm>

#include <cmath>

namespace vx {

namespace {

// The person's row replaced whole in one statement, so that a failing record
// is undone alone; the card dates of a replaced row become empty.
const QString kReplaceSql = QStringLiteral(
    "INSERT INTO Patient (IDCardNumber, PrefixName, Name, LastName, Sex, DistrictCode, "
    "MainHospitalCode, BirthDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT (IDCardNumber) DO UPDATE SET PrefixName = excluded.PrefixName, "
    "Name = excluded.Name, LastName = excluded.LastName, Sex = excluded.Sex, "
    "DistrictCode = excluded.DistrictCode, MainHospitalCode = excluded.MainHospitalCode, "
    "BirthDate = excluded.BirthDate, CardStartDate = NULL, CardExpiryDate = NULL");

// The date as a SQLite statement binds it: its ISO text, written here for the
// common years since the general conversion formats through printf.
QVariant boundDate(const QDate& date) {
    if (!date.isValid()) return QVariant(QMetaType::fromType<QDate>());
    if (date.year() < 1000 || date.year() > 9999) return date;
    char16_t text[10];
    const auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char16_t(u'0' + value % 10);
    };
    put(0, date.year(), 4);
    text[4] = text[7] = u'-';
    put(5, date.month(), 2);
    put(8, date.day(), 2);
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

QString inLanguage(const QString& english, const QString& thai) {
    return state().LanguageFlag == 1 ? thai : english;
}

// Why a record cannot be taken, in the user's language.
struct Failure {
    QString reason;
};

// Writes kept records in short batches. Each commit costs a flush of the disk,
// so a batch is bounded by the time it holds the write lock rather than by a
// count of records; between batches the lock is left free long enough for a
// workstation waiting on it to take it.
class PatientWriter {
public:
    explicit PatientWriter(const QSqlDatabase& db)
        : db_(db), sqlite_(SqlDialect(db).isSqlite()), fit_(db, QStringLiteral("Patient")) {}
    ~PatientWriter() { RollbackWriteTransaction(db_); }
    PatientWriter(const PatientWriter&) = delete;
    PatientWriter& operator=(const PatientWriter&) = delete;

    void write(const InsuredPersonFields& r, const QString& mainCode, const QDate& birthDate) {
        if (!InWriteTransaction(db_)) {
            BeginWriteTransaction(db_);
            held_.start();
        }
        const QVariantList row{code(QStringLiteral("IDCardNumber"), r.idCardNumber.toString()),
                               text(QStringLiteral("PrefixName"), r.prefixName.toString()),
                               text(QStringLiteral("Name"), r.name.toString()),
                               text(QStringLiteral("LastName"), r.lastName.toString()),
                               SexOfTitle(r.prefixName),
                               code(QStringLiteral("DistrictCode"), r.districtCode.toString()),
                               code(QStringLiteral("MainHospitalCode"), mainCode),
                               sqlite_               ? boundDate(birthDate)
                               : birthDate.isValid() ? QVariant(birthDate)
                                                     : QVariant(QMetaType::fromType<QDate>())};
        replace_.run(db_, kReplaceSql, row);
        if (held_.elapsed() >= kInsuredPersonBatchMs) {
            commit();
            QThread::msleep(kInsuredPersonPauseMs);
        }
    }

    // Saves the records written so far.
    void commit() {
        if (InWriteTransaction(db_)) CommitWriteTransaction(db_);
    }

private:
    // A code or text its column refuses fails the record with the reason in
    // the user's language.
    QVariant code(const QString& column, const QString& value) {
        return fitted(column, value, QStringLiteral("รหัส '"), CodeTextFault);
    }
    QVariant text(const QString& column, const QString& value) {
        return fitted(column, value, QStringLiteral("ค่า '"), TextLengthFault);
    }
    QVariant fitted(const QString& column, const QString& value, const QString& what,
                    QString (*fault)(const ColumnFacts&, const QString&)) {
        try {
            return fit_(column, value);
        } catch (const DataError& error) {
            throw Failure{inLanguage(
                error.description(),
                what + ShownValue(value) + QStringLiteral("' ใน Field ") + column +
                    QLatin1Char(' ') +
                    fault(LookupColumnFacts(db_, QStringLiteral("Patient"), column), value))};
        }
    }

    QSqlDatabase db_;
    bool sqlite_ = false;
    // Texts as Patient's columns hold them: codes with control characters and
    // texts too long are refused, names lose their NUL characters.
    TableTextFit fit_;
    WriteStatement replace_;
    QElapsedTimer held_;
};

// HospitalCode7To9 once per code the list names. The code is looked up through
// one reused key, so that a line costs no allocation; lines of one hospital
// mostly follow each other, so the last code is tried before the table.
class CodeConverter {
public:
    QString convert(QStringView code7) {
        if (!last_.isNull() && code7 == QStringView(last_)) return lastConverted_;
        key_.resize(code7.size());
        std::copy(code7.begin(), code7.end(), key_.data());
        auto it = known_.constFind(key_);
        if (it == known_.constEnd()) {
            QSqlError error;
            const QString code9 = HospitalCode7To9(key_, &error);
            if (error.isValid()) throw DataErrorFromSql(DataConnection(), error);
            it = known_.insert(key_, code9);
        }
        // A copy of its own: sharing key_'s text would cost a copy at the next miss.
        last_.resize(key_.size());
        std::copy(key_.cbegin(), key_.cend(), last_.data());
        lastConverted_ = *it;
        return lastConverted_;
    }

private:
    QHash<QString, QString> known_;
    QString key_;
    QString last_;
    QString lastConverted_;
};

}  // namespace

InsuredPersonOutcome LoadInsuredPersonText(const QSqlDatabase& db, const QString& path,
                                           const QString& ownMainCode, int serviceYear,
                                           const InsuredPersonProgress& progress) {
    InsuredPersonOutcome outcome;
    InsuredPersonReader reader(path);
    if (!reader.open()) {
        outcome.result = InsuredPersonOutcome::Result::Unreadable;
        outcome.reason = reader.errorString();
        return outcome;
    }
    // A file too short for one record is read too, and refused as one without
    // records.
    const qint64 expected = std::max<qint64>(
        1, std::llrint(static_cast<double>(reader.size()) / kInsuredPersonLineLength));
    PatientWriter writer(db);
    CodeConverter codes;
    try {
        while (!reader.atEnd()) {
            if (progress) progress(outcome.linesRead, expected);
            reader.nextLine();
            ++outcome.linesRead;
            if (reader.lineLength() != kInsuredPersonLineLength) {
                ++outcome.linesSkipped;
                continue;
            }
            const QString mainCode = codes.convert(reader.field(kInsuredPersonHospitalCode));
            const std::optional<int> coverage =
                ReadYearField(reader.field(kInsuredPersonCoverageYear));
            if (!coverage)
                throw Failure{inLanguage(QStringLiteral("The last year of coverage is no number."),
                                         QStringLiteral("ปีที่สิ้นสุดสิทธิไม่เป็นตัวเลข"))};
            if (serviceYear > *coverage - kBuddhistEraShift || mainCode != ownMainCode) continue;
            const InsuredPersonFields record = *SplitInsuredPersonLine(reader.line());
            ++outcome.kept;
            if (record.idCardNumber.isEmpty())
                throw Failure{inLanguage(QStringLiteral("The ID card number is blank."),
                                         QStringLiteral("เลขบัตรประชาชนว่าง"))};
            const BirthDate birth =
                ReadBirthDate(record.birthYear, record.birthMonth, record.birthDay);
            if (!birth.valid)
                throw Failure{inLanguage(QStringLiteral("The birth date is no valid date."),
                                         QStringLiteral("วันเกิดไม่ใช่วันที่ที่ถูกต้อง"))};
            writer.write(record, mainCode, birth.date);
        }
        writer.commit();
        if (outcome.linesSkipped == outcome.linesRead)
            outcome.result = InsuredPersonOutcome::Result::NoRecords;
    } catch (const Failure& failure) {
        outcome.result = InsuredPersonOutcome::Result::Failed;
        outcome.reason = failure.reason;
    } catch (const DataError& error) {
        outcome.result = InsuredPersonOutcome::Result::Failed;
        outcome.reason =
            QString::number(error.number()) + QLatin1Char(' ') +
            (error.description().isEmpty() ? error.messageText() : error.description());
    }
    if (outcome.result == InsuredPersonOutcome::Result::Failed) {
        outcome.line = static_cast<int>(outcome.linesRead);
        try {
            writer.commit();  // the records before the failing one stay saved
        } catch (const DataError& error) {
            outcome.reason += QLatin1Char('\n') + error.description();
        }
    }
    return outcome;
}

namespace {

QString programTitle() {
    return QCoreApplication::applicationName();
}

void showError(const QString& text, const QString& caption = programTitle()) {
    PlatformMessageBox(text, caption, QStringLiteral("critical"));
}

// This installation's own main hospital, from its own SubHospital row.
QString ownMainHospitalCode() {
    QSqlQuery query = ExecuteSql(
        DataConnection(),
        QStringLiteral("SELECT MainHospitalCode FROM SubHospital WHERE ThisHospital = 1"));
    return query.next() ? query.value(0).toString() : QString();
}

// The list's base name: the zip's name without its folder and its ".zip".
QString listName(const QString& zipPath) {
    const QString file = QFileInfo(zipPath).fileName();
    return file.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)
               ? file.chopped(4)
               : QFileInfo(zipPath).completeBaseName();
}

// The folder the list is unpacked into, of this job alone: the agency names
// every month's list alike, and another workstation sharing the program
// folder may import a list of that name at the same moment. Removed with
// everything in it when the job ends, however it ends; a crash leaves it
// marked as this process's for the next start to remove. Only this clerk may
// enter it, and the list is reached through its held descriptor.
class ListWorkFolder {
public:
    ListWorkFolder() : path_(MakeWorkSubfolder(QStringLiteral("open"))) {}
    ~ListWorkFolder() {
        if (!path_.isEmpty()) RemoveWorkFolder(path_);
    }
    ListWorkFolder(const ListWorkFolder&) = delete;
    ListWorkFolder& operator=(const ListWorkFolder&) = delete;
    const HeldWorkFolder* held() const { return HeldWorkFolderAt(path_); }

private:
    QString path_;
};

// The list as the clerk knows it: its text's name and the zip it came in.
QString shownListName(const QString& zip, const QString& textName) {
    return textName + QStringLiteral(" (") + QDir::toNativeSeparators(zip) + QLatin1Char(')');
}

bool confirmed() {
    return PlatformMessageBox(
               QStringLiteral("การนำเข้าข้อมูลผู้ประกันตนอาจใช้เวลานาน กรุณายืนยันการนำเข้า") +
                   QLatin1Char('\r') +
                   QStringLiteral("คลิก OK เพื่อเริ่มการนำเข้าผู้ประกันตน หรือ Cancel เพื่อยกเลิก"),
               programTitle(), QStringLiteral("information"),
               {QStringLiteral("Ok"), QStringLiteral("Cancel")}) == QStringLiteral("Ok");
}

// The lines read and skipped, after the report's own text.
QString lineCounts(const InsuredPersonOutcome& outcome, bool thai) {
    return thai ? QStringLiteral("อ่าน %1 บรรทัด ข้าม %2 บรรทัดที่ไม่ใช่ข้อมูลผู้ประกันตน (%3 ตัวอักษร)")
                      .arg(outcome.linesRead)
                      .arg(outcome.linesSkipped)
                      .arg(kInsuredPersonLineLength)
                : QStringLiteral("%1 lines read, %2 lines skipped (not %3 characters)")
                      .arg(outcome.linesRead)
                      .arg(outcome.linesSkipped)
                      .arg(kInsuredPersonLineLength);
}

void reportFailure(const InsuredPersonOutcome& outcome, const QString& where, const QString& why) {
    const bool thai = state().LanguageFlag == 1;
    const QString head =
        thai ? QStringLiteral("การนำเข้าข้อมูลผู้ประกันตนไม่สมบูรณ์.... มีความผิดพลาดที่ Record ที่ ") +
                   QString::number(outcome.kept)
             : QStringLiteral("Import not Complete.");
    showError(head + QLatin1Char('\n') + where + QLatin1Char('\n') + why,
              thai ? programTitle() : QStringLiteral("Import"));
}

void reportOutcome(const InsuredPersonOutcome& outcome, const QString& file) {
    const bool thai = state().LanguageFlag == 1;
    switch (outcome.result) {
        case InsuredPersonOutcome::Result::Unreadable:
            showError(thai ? QStringLiteral("ไฟล์ '") + file + QStringLiteral("' ผิดแบบฟอร์ม")
                           : QStringLiteral("Bad file name.") + QLatin1Char('\n') + file);
            return;
        case InsuredPersonOutcome::Result::NoRecords:
            reportFailure(outcome, (thai ? QStringLiteral("ไฟล์ ") : QStringLiteral("File ")) + file,
                          (thai ? QStringLiteral("ไม่มีบรรทัดใดเป็นข้อมูลผู้ประกันตน")
                                : QStringLiteral("No line of the file is a record.")) +
                              QLatin1Char('\n') + lineCounts(outcome, thai));
            return;
        case InsuredPersonOutcome::Result::Failed:
            reportFailure(outcome,
                          thai ? QStringLiteral("บรรทัดที่ %1 ของไฟล์ %2").arg(outcome.line).arg(file)
                               : QStringLiteral("Line %1 of %2").arg(outcome.line).arg(file),
                          outcome.reason);
            return;
        case InsuredPersonOutcome::Result::Done:
            break;
    }
    if (thai)
        PlatformMessageBox(QStringLiteral("การนำเข้าข้อมูลผู้ประกันตนเสร็จสมบูรณ์ ....    รวมทั้งหมด ") +
                               QString::number(outcome.kept) + QStringLiteral(" ผู้ประกันตน") +
                               QLatin1Char('\n') + lineCounts(outcome, thai),
                           QStringLiteral("นำเข้าข้อมูลผู้ประกันตน"), QStringLiteral("information"));
    else
        PlatformMessageBox(QStringLiteral("Import Complete ....    ") +
                               QString::number(outcome.kept) +
                               QStringLiteral(" Records are Transfered") + QLatin1Char('\n') +
                               lineCounts(outcome, thai),
                           QStringLiteral("Import"), QStringLiteral("information"));
}

}  // namespace

void ImportInsuredPersons(ImportProgress& progress) {
    const QString zip =
        progress.chooseFile(QStringLiteral("Select File"), QStringLiteral("*.zip|*.zip"));
    if (zip.isEmpty()) return;
    progress.showWindow();
    const QString ownCode = ownMainHospitalCode();
    if (ownCode.isEmpty()) {
        showError(
            inLanguage(QStringLiteral("This service year has no hospital of this installation."),
                       QStringLiteral("ปีใช้บริการนี้ยังไม่ได้กำหนดโรงพยาบาลของท่าน")));
        return;
    }
    const QString textName = listName(zip) + QStringLiteral(".txt");
    if (!QFileInfo(zip).isReadable())
        return showError(QStringLiteral("ไม่สามารถ Extract file  ได้") + QLatin1Char('\n') +
                         QDir::toNativeSeparators(zip));
    const ListWorkFolder work;
    const HeldWorkFolder* held = work.held();
    if (!held) return showError(WorkFolderUnwritableText());
    const QString textPath = held->filePath(textName);
    QString why;
    if (!ExtractZipEntry(zip, textName, held->path(), true, &why))
        return showError(QStringLiteral("ไม่สามารถนำเข้าข้อมูลผู้ประกันตนได้ มีความผิดพลาดที่ Record ที่ 0") +
                         QLatin1Char('\n') + ShownWorkText(why, *held));
    if (!confirmed()) return;
    const int serviceYear = GregorianYear(state().CurrentServiceYear.toInt());
    bool started = false;
    const InsuredPersonOutcome outcome = LoadInsuredPersonText(
        DataConnection(), textPath, ownCode, serviceYear, [&](qint64 read, qint64 expected) {
            if (!started) progress.setMaximum(static_cast<int>(expected));
            started = true;
            progress.report(static_cast<int>(std::min(read, expected)),
                            static_cast<int>(std::min<qint64>(read * 100 / expected, 99)));
        });
    if (outcome.result == InsuredPersonOutcome::Result::Done) progress.finish();
    reportOutcome(outcome, shownListName(zip, textName));
}

}  // namespace vx
