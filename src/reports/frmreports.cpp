#include "reports/frmreports.h"

#include "core/files/reporthandoff.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vx {

frmReports::frmReports(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmReports"));
    setWindowTitle(QStringLiteral("Report"));
    buildLayout();
    centreOnScreen();
    takeExchangeSlots();
}

void frmReports::setTitleText(const QString& text) {
    title_->setText(text);
}
void frmReports::setReportFileText(const QString& text) {
    reportName_->setText(text);
}

void frmReports::takeExchangeSlots() {
    const QVariantList report = AsList(ExchangeSlot(1));
    templatePath_ = report.value(0).toString();
    selectionFormula_ = report.value(2).toString();
    dataFiles_ = AsList(ExchangeSlot(2));
    connectionText_ = dataFiles_.value(0).toString();
    formulas_ = AsList(ExchangeSlot(3));
    sortFields_ = AsList(ExchangeSlot(4));
    subreports_ = AsList(ExchangeSlot(5));
    ClearExchangeSlots();
}

namespace {

QPushButton* addButton(QHBoxLayout* row, const QString& name, const QString& text) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    row->addWidget(button);
    return button;
}

}  // namespace

void frmReports::buildLayout() {
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("TtlMessage"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    reportName_ = new QLabel;
    reportName_->setObjectName(QStringLiteral("ReportName"));
    layout->addWidget(title_);
    layout->addWidget(reportName_);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* output :
         {addButton(buttons, QStringLiteral("cmdWindow"), QStringLiteral("Window")),
          addButton(buttons, QStringLiteral("cmdPrinter"), QStringLiteral("Printer")),
          addButton(buttons, QStringLiteral("cmdFile"), QStringLiteral("File"))})
        connect(output, &QPushButton::clicked, this, &frmReports::tellOutputNotReady);
    buttons->addStretch();
    QPushButton* close = addButton(buttons, QStringLiteral("cmdClose"), QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(buttons);
}

void frmReports::centreOnScreen() {
    adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = rect();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void frmReports::tellOutputNotReady() {
    ShowMessage(BoxOk,
                QStringLiteral("Sending a report to the window, the printer or a file is not "
                               "available yet: it comes with the report layer."),
                QStringLiteral("ยังไม่สามารถแสดงรายงานทางหน้าจอ เครื่องพิมพ์ หรือแฟ้มได้ "
                               "ส่วนนี้จะมาพร้อมกับระบบรายงาน"),
                QStringLiteral("Report"));
}

}  // namespace vx
