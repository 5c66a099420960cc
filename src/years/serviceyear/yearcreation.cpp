#include "years/serviceyear/yearcreation.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/sqlexec.h"
#include "core/data/systemdatabase.h"
#include "core/files/heldworkfolder.h"
#include "core/files/sharedfolder.h"
#include "core/files/sharedpath.h"
#include "core/files/sharedremoval.h"
#include "core/ui/msgbox.h"
#include "core/ui/statusbar.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/transfer/workowner.h"
#include "yeardata/schema/schema.h"
#include "yeardata/yeardb/systemdb.h"
#include "yeardata/yeardb/yeardb.h"
#include "yeardata/yearfile/yearcheck.h"
#include "yeardata/yearfile/yearfile.h"
#include "years/serviceyear/chooseyear.h"
#include "years/serviceyear/firstrun.h"
#include "years/serviceyear/masterdata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

namespace vx {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kFirstServiceYear = 2541;
constexpr int kYearsAhead = 4;
constexpr int kEraOffset = 543;
const QString kCreationConnection = u"YearCreation"_s;

std::function<void(const QString&)>& stepObserver() {
    static std::function<void(const QString&)> observer;
    return observer;
}

void stepDone(const char* step) {
    if (stepObserver()) stepObserver()(QString::fromLatin1(step));
}

void refuse() {
    ShowMessage(BoxOk, u"Sorry! Can not create group"_s, u"ไม่สามารถสร้างปีการให้บริการใหม่ได้ "_s);
}

void showUnexpected(const DataError& error) {
    const QString text = u"("_s + QString::number(error.number()) + u") "_s + error.description();
    ShowMessage(BoxOk, text, text);
}

// A system file that cannot be read is told in the clerk's words already; one
// damaged while the program runs as a start that finds it so tells it.
void showSystemError(const DataError& error) {
    if (error.isDamaged())
        return SayDamagedSystemDatabase(u"The system database ZRN_System.MDB is damaged: ("_s +
                                        QString::number(error.number()) + u") "_s +
                                        error.description());
    if (error.number() != DataErrorNumber::CannotRead) return showUnexpected(error);
    ShowMessage(BoxOk, error.description(), error.description());
}

// The engine's own words ("attempt to write a readonly database") tell the
// clerk nothing of what to do.
void showSystemFailure(const DataError& error) {
    if (error.isDamaged() || error.number() == DataErrorNumber::CannotRead ||
        !MayOnlyRead(SystemConnection()))
        return showSystemError(error);
    ShowMessage(BoxOk,
                u"The system database ZRN_System.MDB may only be read, so the new service year "
                "cannot be recorded in it. Ask whoever looks after this computer to allow "
                "writing to the file, then try again."_s,
                u"ฐานข้อมูลระบบ ZRN_System.MDB อ่านได้อย่างเดียว จึงบันทึกปีการให้บริการใหม่ไม่ได้ "
                "กรุณาให้ผู้ดูแลเครื่องอนุญาตให้เขียนไฟล์นี้ได้ แล้วลองอีกครั้ง"_s);
}

std::optional<struct stat> statAt(int folderFd, const QByteArray& name) {
    struct stat info {};
    if (::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return info;
}

std::optional<struct stat> statOfFd(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return info;
}

bool sameFile(const std::optional<struct stat>& a, const std::optional<struct stat>& b) {
    return a && b && a->st_dev == b->st_dev && a->st_ino == b->st_ino;
}

// The workstation a year folder's owner mark names ("<pid>@<workstation id>"),
// as the clerk knows it.
QString markedWorkstation(const QString& folder) {
    return ShownWorkstationName(WorkFolderOwner(folder).section(QLatin1Char('@'), 1)).left(64);
}

// A year folder still marked by its creation is no year yet: the clerk is
// told so, never that the year exists.
void sayBeingCreated(const QString& year, const QString& workstation) {
    ShowMessage(BoxOk,
                u"The service year %1 is being created at the workstation %2, or its creation "
                "there stopped before the year was recorded. Try again once it is finished; a "
                "stopped creation is taken back when the year is created again at that "
                "workstation."_s.arg(year, workstation),
                u"ปีการให้บริการ %1 กำลังถูกสร้างที่เครื่อง %2 หรือการสร้างที่เครื่องนั้นหยุดไปก่อนบันทึกปีการให้บริการ "
                "กรุณาลองใหม่เมื่อสร้างเสร็จแล้ว การสร้างที่หยุดไปจะถูกนำออกเมื่อสร้างปีนี้ใหม่ที่เครื่องนั้น"_s.arg(
                    year, workstation));
}

// The year was listed by another program while this one waited for the
// system database's write lock.
void sayMadeMeanwhile(const QString& year) {
    ShowMessage(BoxOk,
                u"The service year %1 was created at another workstation, or by another clerk, "
                "while this one waited for its turn. It is in the list of service years: open it "
                "from there."_s.arg(year),
                u"ปีการให้บริการ %1 ถูกสร้างที่เครื่องอื่นหรือโดยผู้ใช้อื่นแล้วระหว่างที่เครื่องนี้รอ "
                "ปีนี้อยู่ในรายการปีการให้บริการแล้ว เปิดใช้ได้จากรายการนั้น"_s.arg(year));
}

// True when GroupList holds a row that names the year or its folder; inside
// the creation's transaction, before its own row.
bool yearHasRow(const QString& year) {
    const QDate first = GroupNameDate(year);
    QSqlQuery found = ExecuteSql(
        SystemConnection(),
        u"SELECT count(*) FROM GroupList WHERE DBName = ? OR (GroupName >= ? AND GroupName < ?)"_s,
        {year, first.toString(Qt::ISODate), first.addYears(1).toString(Qt::ISODate)});
    return found.next() && found.value(0).toInt() > 0;
}

// A year folder that an ended creation of this workstation left before its
// row was committed is taken back, as is such a folder whose removal was
// itself cut off, and the work folder it was made in. Runs while the creation
// holds the system database's write lock, so that no other creation can
// record or take the year meanwhile. A folder with a row, one without a mark
// (a removed year's, or an older build's) and one of a live or another
// workstation's creation stay.
void takeBackStoppedCreation(const QString& year) {
    RemoveAbandonedWorkFolders(state().AppFolder,
                               {year + u".part-*"_s, u".newyear-"_s + year + u"-*"_s});
    const QString folder = YearFolderPath(year);
    if (!IsAbandonedWorkFolder(folder) || yearHasRow(year)) return;
    RemoveWorkFolder(folder);
}

// A year is made aside and put in its place only when it is complete; until
// keep() every piece of it is removed again. Until then the year folder
// holds the mark naming this process, so that what a kill leaves is known as
// a creation that never recorded its year.
class YearUnderConstruction {
public:
    explicit YearUnderConstruction(const QString& year) : year_(year) {}
    ~YearUnderConstruction() {
        if (!kept_) undo();
    }

    // Folder (and the year file or schema) with the master data; false after a
    // message when it cannot be made.
    bool make() {
        const QString folder = YearFolderPath(year_);
        if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink()) {
            const QString workstation = markedWorkstation(folder);
            if (!workstation.isEmpty()) {
                sayBeingCreated(year_, workstation);
                return false;
            }
            PlatformMessageBox(u"ปีการให้บริการนี้มีอยู่ในระบบแล้ว\nกรุณาลบข้อมูล หรือ เลือก ปีการให้บริการใหม่"_s,
                               QString(), u"information"_s);
            return false;
        }
        return state().isAgency() ? makeSchema() : makeFile();
    }

    // The year's row is committed: the folder is the year's.
    void keep() {
        kept_ = true;
        if (yearFolder_.isValid())
            UnmarkWorkFolder(PathThroughFolder(yearFolder_.fd(), QString()));
        else if (folderMade_)
            UnmarkWorkFolder(YearFolderPath(year_));
    }

private:
    // The year folder is made whole inside a work folder no other clerk may
    // enter, shared and marked there, then renamed into the program folder
    // from the work folder's descriptor; it never replaces a folder there.
    bool makeFile() {
        // Named for this process while it lives, so a later start removes it
        // after a crash.
        QString problem;
        work_ = HeldWorkFolder::make(state().AppFolder, u".newyear-"_s + year_, &problem);
        if (!work_.isValid())
            RaiseDataError(DataErrorNumber::Unspecified,
                           u"Cannot make a folder in "_s + state().AppFolder);
        const QString templateFile = state().DatabaseFolder + state().TemplateDbFileName;
        if (!QFileInfo(templateFile).isFile()) throw FileNotFoundError(templateFile);
        const QByteArray name = QFile::encodeName(year_);
        if (::mkdirat(work_.fd(), name.constData(), 0700) == 0)
            yearFolder_ = FolderHandle(::openat(work_.fd(), name.constData(),
                                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!yearFolder_.isValid() || !ShareOpenedFolder(work_.parentFd(), yearFolder_.fd()) ||
            !MarkWorkFolder(PathThroughFolder(yearFolder_.fd(), QString())))
            RaiseDataError(DataErrorNumber::Unspecified,
                           u"Cannot make the folder "_s + YearFolderPath(year_));
        int failure = 0;
        if (!CopyFileInto(templateFile, yearFolder_.fd(), kYearDataFile, &failure))
            RaiseDataError(DataErrorNumber::Unspecified,
                           u"Cannot copy the year template to "_s + YearFilePath(year_) + u": "_s +
                               QString::fromLocal8Bit(std::strerror(failure)));
        if (!CopyMasterDataIntoFile(year_, PathThroughFolder(yearFolder_.fd(), kYearDataFile)))
            return false;
        shareYearFile();
        if (::renameat2(work_.fd(), name.constData(), work_.parentFd(), name.constData(),
                        RENAME_NOREPLACE) != 0)
            RaiseDataError(DataErrorNumber::Unspecified,
                           u"Cannot make the folder "_s + YearFolderPath(year_) + u": "_s +
                               QString::fromLocal8Bit(std::strerror(errno)));
        folderPlaced_ = true;
        stepDone("placed");
        return true;
    }

    void shareYearFile() const {
        const int file = ::openat(yearFolder_.fd(), QFile::encodeName(kYearDataFile).constData(),
                                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file < 0) return;
        ShareOpenedFile(yearFolder_.fd(), file);
        ::close(file);
    }

    // The placed folder goes back into the work folder, and with it away,
    // only while its name holds the folder made: one another clerk put there
    // stays, and one met after the move is put back.
    void takeBackPlacedFolder() {
        const QByteArray name = QFile::encodeName(year_);
        const std::optional<struct stat> made = statOfFd(yearFolder_.fd());
        if (!sameFile(statAt(work_.parentFd(), name), made) ||
            ::renameat2(work_.parentFd(), name.constData(), work_.fd(), name.constData(),
                        RENAME_NOREPLACE) != 0)
            return;
        if (!sameFile(statAt(work_.fd(), name), made))
            ::renameat2(work_.fd(), name.constData(), work_.parentFd(), name.constData(),
                        RENAME_NOREPLACE);
    }

    bool makeSchema() {
        {
            QSqlDatabase server = OpenAgencyDatabase(kCreationConnection);
            if (schemaExists(server)) {
                if (!takeExistingSchema(server)) return false;
            } else {
                QString error;
                if (!schema::createYearSchemaPg(server, year_, &error))
                    RaiseDataError(DataErrorNumber::Unspecified, error);
                schemaMade_ = true;
                if (!CopyMasterDataIntoSchema(year_, server)) return false;
            }
        }
        CloseConnection(kCreationConnection);
        if (!MakeSharedFolder(YearFolderPath(year_)))
            RaiseDataError(DataErrorNumber::Unspecified,
                           u"Cannot make the folder "_s + YearFolderPath(year_));
        folderMade_ = true;
        if (!MarkWorkFolder(YearFolderPath(year_)))
            RaiseDataError(DataErrorNumber::Unspecified,
                           u"Cannot write in the folder "_s + YearFolderPath(year_));
        stepDone("placed");
        return true;
    }

    bool schemaExists(const QSqlDatabase& server) const {
        QSqlQuery found = ExecuteSql(
            server, u"SELECT count(*) FROM information_schema.schemata WHERE schema_name = ?"_s,
            {year_});
        return found.next() && found.value(0).toInt() > 0;
    }

    // Another workstation made the year on the server already: on the user's
    // Yes, a year schema is added to this workstation's list as it is. Nothing
    // on the server changes, and it is never dropped on the way back.
    bool takeExistingSchema(const QSqlDatabase& server) const {
        const QString english =
            u"The service year %1 exists on the database server already. Add it to the years of this workstation?"_s
                .arg(year_);
        const QString thai =
            u"ปีการให้บริการ %1 มีอยู่บนเครื่องแม่ข่ายฐานข้อมูลแล้ว ต้องการเพิ่มปีนี้ในรายการของเครื่องนี้หรือไม่?"_s.arg(
                year_);
        if (ShowMessage(BoxYesNo, english, thai) != kResultYes) return false;
        const YearCheck check = CheckYearSchemaPg(server, year_);
        if (check.ok()) return true;
        ShowMessage(BoxOk, check.problem, check.problem);
        return false;
    }

    void undo() {
        if (folderPlaced_) takeBackPlacedFolder();
        if (folderMade_) RemoveSharedFolder(YearFolderPath(year_));
        if (schemaMade_) dropSchema();
        CloseConnection(kCreationConnection);
    }

    void dropSchema() {
        try {
            ExecuteSql(OpenAgencyDatabase(kCreationConnection),
                       u"DROP SCHEMA IF EXISTS "_s + QuotedSchema(year_) + u" CASCADE"_s);
        } catch (const DataError&) {
            // The server went away: the schema stays, and creating the year again says so.
        }
    }

    QString year_;
    // Declared before the year folder: it is removed after the folder is
    // let go.
    HeldWorkFolder work_;
    FolderHandle yearFolder_;
    bool folderPlaced_ = false;  // the year file's folder, placed from the work folder
    bool folderMade_ = false;    // the agency year's folder, by its name
    bool schemaMade_ = false;
    bool kept_ = false;
};

bool insertGroupRow(const QString& year) {
    const int id = NextGroupId();
    ExecuteSql(SystemConnection(),
               u"INSERT INTO GroupList (ID, GroupName, DBName) VALUES (?, ?, ?)"_s,
               {id, GroupNameDate(year).toString(Qt::ISODate), year});
    return true;
}

enum class Creation { Made, MadeMeanwhile, Refused };

// The GroupList row, the year number and the year's database, all or nothing.
// Another workstation's write met at the begin or at the commit is asked
// about, and Yes tries that step again; No ends the creation with nothing kept.
// A year listed while this one waited (another workstation made it) is told,
// and left as it is.
Creation createServiceYear(const QString& year) {
    YearUnderConstruction build(year);
    try {
        if (!RunOnSystemDatabase(&BeginWriteTransaction)) return Creation::Refused;
        const QSqlDatabase system = SystemConnection();
        if (FindYearDbName(year)) {
            RollbackWriteTransaction(system);
            sayMadeMeanwhile(year);
            return Creation::MadeMeanwhile;
        }
        takeBackStoppedCreation(year);
        insertGroupRow(year);
        if (!build.make() || !RunWithLockRetry([&system] { CommitWriteTransaction(system); })) {
            RollbackWriteTransaction(system);
            return Creation::Refused;
        }
        stepDone("committed");
        build.keep();
        return Creation::Made;
    } catch (const DataError& error) {
        RollbackWriteTransaction(SystemConnection());
        showSystemFailure(error);
        return Creation::Refused;
    }
}

// Whether GroupList holds the year; nullopt when it could not be read: after a
// message, or when the clerk would not wait for another workstation's lock.
std::optional<bool> yearIsListed(const QString& year) {
    std::optional<bool> listed;
    try {
        RunOnSystemDatabase(
            [&](const QSqlDatabase&) { listed = FindYearDbName(year).has_value(); });
    } catch (const DataError& error) {
        showSystemError(error);
    }
    return listed;
}

}  // namespace

bool IsAcceptableServiceYear(const QString& text, const QDate& today) {
    if (!IsServiceYearName(text)) return false;
    const int year = text.toInt();
    return year >= kFirstServiceYear && year <= today.year() + kEraOffset + kYearsAhead;
}

void SetYearCreationStepObserver(std::function<void(const QString& step)> observer) {
    stepObserver() = std::move(observer);
}

int NextGroupId() {
    const QSqlDatabase system = SystemConnection();
    int next = 0;
    {
        QSqlQuery running = ExecuteSql(system, u"SELECT Numbers FROM Running"_s);
        if (!running.next())
            RaiseDataError(DataErrorNumber::NoCurrentRow, u"The table Running has no row."_s);
        next = running.value(0).toInt() + 1;
    }
    ExecuteSql(system, u"UPDATE Running SET Numbers = ?"_s, {next});
    return next;
}

void CreateNewGroup(const NewYearPrompts& prompts) {
    if (!FirstRunImport()) return;
    QVariant input1 = 4;
    QVariant input2;
    const QString answer =
        ShowMessage(BoxInput, prompts.newYearPrompt.english, prompts.newYearPrompt.thai, input1,
                    input2, u"สร้างฐานข้อมูลปีที่ให้บริการ"_s);
    if (answer != kResultOk) return ShowStatusMessage(QString());
    const QString typed = input1.toString();
    const QString year = typed.trimmed().toUpper();
    if (!IsAcceptableServiceYear(year, state().Today)) {
        refuse();
        return ShowStatusMessage(QString());
    }
    const std::optional<bool> listed = yearIsListed(year);
    if (!listed) {
        refuse();
        return ShowStatusMessage(QString());
    }
    if (*listed) {
        ShowMessage(
            BoxOk,
            u"Group Name '"_s + typed + u"' Already Exist, Sorry! Duplicate Name Not Allow"_s,
            u"ปีการให้บริการ '"_s + typed + u"'ได้มีการจัดตั้งแล้ว,ห้ามมีการจัดซ้ำ"_s);
        return ShowStatusMessage(QString());
    }
    const Creation created = createServiceYear(year);
    if (created == Creation::Refused) return refuse();
    if (created == Creation::MadeMeanwhile) return ShowStatusMessage(QString());
    ShowMessage(BoxOk, u"Group '"_s + year + prompts.createdMessage.english,
                prompts.createdMessage.thai);
    ShowStatusMessage(QString());
}

}  // namespace vx
