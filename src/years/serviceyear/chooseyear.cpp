#include "years/serviceyear/chooseyear.h"

#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "core/ui/windowhelpers.h"
#include "yeardata/yeardb/yeardb.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyle>

#include <memory>

namespace vx {

using namespace Qt::Literals::StringLiterals;

FrmOpenList::FrmOpenList(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmOpenList"_s);
    setWindowTitle(u"เปิดฐานข้อมูปีที่ให้บริการ"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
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

    connect(ok, &QPushButton::clicked, this, &FrmOpenList::choose);
    connect(cancel, &QPushButton::clicked, this, &FrmOpenList::cancel);
    connect(list_, &QListWidget::itemDoubleClicked, this, &FrmOpenList::choose);
    fillYears();
}

void FrmOpenList::fillYears() {
    try {
        QSqlQuery query =
            ExecuteSql(SystemConnection(),
                       u"SELECT GroupName FROM GroupList WHERE ID > 0 ORDER BY GroupName DESC"_s);
        while (query.next()) {
            const QString year = ServiceYearOfGroupName(query.value(0));
            if (!year.isEmpty()) list_->addItem(year);
        }
    } catch (const DataError&) {
        // Without the system database there is nothing to choose from.
    }
    if (list_->count() > 0) list_->setCurrentRow(0);
}

void FrmOpenList::choose() {
    SetBusyCursor(kPointerHourglass);
    const QListWidgetItem* item = list_->currentItem();
    if (item && !item->text().isEmpty()) {
        ExchangeSlot(2) = item->text().toUpper();
        SetBusyCursor(kPointerDefault);
        accept();
        return;
    }
    list_->setFocus();
    ExchangeSlot(2) = QString();
    SetBusyCursor(kPointerDefault);
}

void FrmOpenList::cancel() {
    ExchangeSlot(1) = QString();
    QDialog::reject();
}

void FrmOpenList::reject() {
    cancel();
}

QString ChooseServiceYear() {
    SetBusyCursor(kPointerHourglass);
    ExchangeSlot(2) = QString();
    auto dialog = std::make_unique<FrmOpenList>();
    SetBusyCursor(kPointerDefault);
    Prompt::execDialog(dialog.get());
    dialog.reset();
    const QString year = ExchangeSlot(2).toString().toUpper();
    ExchangeSlot(1) = QString();
    ExchangeSlot(2) = QString();
    return year;
}

}  // namespace vx
