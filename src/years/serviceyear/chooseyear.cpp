/*
 * Lets the clerk pick a service year from the system database's list. ChooseServiceYear reads the
 * years, newest first, through RunOnSystemDatabase and shows them in FrmOpenList. The chosen year
 * comes back through ExchangeSlot(2), which choose() fills in upper case; cancelling clears
 * ExchangeSlot(1) instead. Both slots are cleared once the dialog is gone, so nothing stale
 * remains. A list that cannot be read is told to the clerk in both languages and ends with an
 * empty result.
 */
#include "years/serviceyear/chooseyear.h"

#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/data/systemdatabase.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"
#include "core/ui/windowhelpers.h"
#include "yeardata/yeardb/yeardb.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>

#include <memory>
#include <optional>

namespace vx {

using namespace Qt::Literals::StringLiterals;

FrmOpenList::FrmOpenList(const QStringList& years, QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmOpenList"_s);
    setWindowTitle(u"เปิดฐานข้อมูปีที่ให้บริการ"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Sizes and places are given in twips and turned into pixels, so the fixed layout keeps its
    // proportions.
    setFixedSize(TwipsToPixels(4455), TwipsToPixels(4275));

    auto* label = new QLabel(u"ปีการใช้บริการ :"_s, this);
    label->setObjectName(u"Label1"_s);
    label->setGeometry(TwipsRect(240, 180, 3900, 300));
    list_ = new QListWidget(this);
    list_->setObjectName(u"GroupList"_s);
    list_->setGeometry(TwipsRect(240, 540, 3900, 2640));
    QFont bold = list_->font();
    bold.setBold(true);
    list_->setFont(bold);

    auto* ok = new QPushButton(this);
    ok->setObjectName(u"BtnOK"_s);
    ok->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    ok->setGeometry(TwipsRect(1200, 3360, 1215, 495));
    ok->setDefault(true);
    auto* cancel = new QPushButton(this);
    cancel->setObjectName(u"BtnCancel"_s);
    cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    cancel->setGeometry(TwipsRect(2640, 3360, 1215, 495));

    // OK and a double-click both reach choose(), which closes the dialog only when a non-empty
    // item is current.
    connect(ok, &QPushButton::clicked, this, &FrmOpenList::choose);
    connect(cancel, &QPushButton::clicked, this, &FrmOpenList::cancel);
    connect(list_, &QListWidget::itemDoubleClicked, this, &FrmOpenList::choose);
    list_->addItems(years);
    // The first row is the newest year, since the list comes sorted descending, so OK alone picks
    // it; with no years nothing is current and OK keeps the dialog open.
    if (list_->count() > 0) list_->setCurrentRow(0);
}

void FrmOpenList::choose() {
    SetBusyCursor(kPointerHourglass);
    const QListWidgetItem* item = list_->currentItem();
    if (item && !item->text().isEmpty()) {
        // Stored upper-cased; ChooseServiceYear upper-cases it again when reading it back.
        ExchangeSlot(2) = item->text().toUpper();
        SetBusyCursor(kPointerDefault);
        accept();
        return;
    }
    // With no usable item the slot is cleared and focus returns to the list, while the dialog
    // stays open.
    list_->setFocus();
    ExchangeSlot(2) = QString();
    SetBusyCursor(kPointerDefault);
}

void FrmOpenList::cancel() {
    ExchangeSlot(1) = QString();
    QDialog::reject();
}

// Escape and the close button reach reject, sent through cancel so they clear ExchangeSlot(1) as
// the Cancel button does.
void FrmOpenList::reject() {
    cancel();
}

void SayDamagedSystemDatabase(const QString& english) {
    ShowMessage(BoxYesNo, english, u"ข้อมูล Sys.mdb มีปัญหา กรุณาให้ทุกคนออกจากการทำงาน ่?"_s);
}

void SayYearListNotRead(const DataError& error) {
    // Built once as "(number) description" so both languages show the same detail.
    const QString detail = u"("_s + QString::number(error.number()) + u") "_s + error.description();
    const QString english =
        u"The list of service years could not be read from the system database "
        "ZRN_System.MDB: "_s +
        detail;
    // A file damaged while the program runs is told as a start that finds it so tells it.
    if (error.isDamaged()) return SayDamagedSystemDatabase(english);
    ShowMessage(BoxOk, english,
                u"อ่านรายการปีการให้บริการจากฐานข้อมูลระบบ ZRN_System.MDB ไม่ได้: "_s + detail);
}

namespace {

// The years of the system database's list, newest first; nullopt when the list
// could not be read (the clerk was told why) or the clerk would not wait for
// another workstation's lock.
std::optional<QStringList> readServiceYears() {
    QStringList years;
    try {
        const bool read = RunOnSystemDatabase([&years](const QSqlDatabase& system) {
            // Cleared at each run of the callback, so years holds only the rows of the last run.
            years.clear();
            QSqlQuery query = ExecuteSql(
                system, u"SELECT GroupName FROM GroupList WHERE ID > 0 ORDER BY GroupName DESC"_s);
            while (query.next()) {
                // Group names that give no service year are left out.
                const QString year = ServiceYearOfGroupName(query.value(0));
                if (!year.isEmpty()) years << year;
            }
            // An error that ended the loop early is raised as DataError, so a partial list is
            // never returned as the whole.
            if (query.lastError().isValid()) throw DataErrorFromSql(system, query.lastError());
        });
        // False means the clerk would not wait for another workstation's lock; nothing more is
        // said here.
        if (!read) return std::nullopt;
    } catch (const DataError& error) {
        SayYearListNotRead(error);
        return std::nullopt;
    }
    return years;
}

}  // namespace

QString ChooseServiceYear() {
    SetBusyCursor(kPointerHourglass);
    // Cleared before the dialog so a choice left from an earlier use cannot be returned after a
    // cancel.
    ExchangeSlot(2) = QString();
    const std::optional<QStringList> years = readServiceYears();
    if (!years) {
        SetBusyCursor(kPointerDefault);
        return QString();
    }
    auto dialog = std::make_unique<FrmOpenList>(*years);
    SetBusyCursor(kPointerDefault);
    Prompt::execDialog(dialog.get());
    dialog.reset();
    // Empty when the clerk cancelled or closed the dialog; otherwise the chosen year.
    const QString year = ExchangeSlot(2).toString().toUpper();
    // Both slots are emptied so the next user of the exchange slots starts clean.
    ExchangeSlot(1) = QString();
    ExchangeSlot(2) = QString();
    return year;
}

}  // namespace vx
