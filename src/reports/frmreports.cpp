/*
 * Implements the report runner dialog. It builds a banner, two labels and the Printer, Preview and
 * Close buttons, centres itself on the primary screen and takes the parked request. Preview and
 * Printer both call PrintReportTo with 0 or 1. ShowReportRunner fills the labels from its request
 * and runs the dialog modally. What the buttons run is the request taken from the exchange slot,
 * not the one passed to ShowReportRunner.
 */
#include "reports/frmreports.h"

#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "core/ui/windowhelpers.h"
#include "reports/layer/reportoutput.h"
#include "reports/layer/reportpreview.h"

#include <QApplication>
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
    // A fixed-size dialog with a title bar and a close button only.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    buildLayout();
    // The dialog is centred while its labels are still empty, since ShowReportRunner sets their
    // texts after construction.
    centreOnScreen();
    LoadReportParameters();
}

void frmReports::setTitleText(const QString& text) {
    title_->setText(text);
}
void frmReports::setReportFileText(const QString& text) {
    reportName_->setText(text);
}

void frmReports::LoadReportParameters() {
    const QVariant parked = ExchangeSlot(1);
    // Any other content in slot 1 leaves request_ at its default. The slots are cleared in either
    // case.
    if (parked.canConvert<ReportRequest>()) request_ = parked.value<ReportRequest>();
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
    auto* banner = new QLabel(QStringLiteral("Report Writer"));
    banner->setObjectName(QStringLiteral("Banner"));
    QFont large = banner->font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    large.setBold(true);
    banner->setFont(large);
    banner->setAlignment(Qt::AlignCenter);
    layout->addWidget(banner);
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
    QPushButton* printer =
        addButton(buttons, QStringLiteral("BtnPrint"), QStringLiteral("Printer"));
    QPushButton* preview =
        addButton(buttons, QStringLiteral("BtnPreview"), QStringLiteral("Preview"));
    // Output to a file is not offered; the button is kept hidden.
    QPushButton* file = addButton(buttons, QStringLiteral("BtnFile"), QStringLiteral("File"));
    file->setVisible(false);
    buttons->addStretch();
    QPushButton* close = addButton(buttons, QStringLiteral("BtnClose"), QStringLiteral("Close"));
    // Destination 0 is the preview and 1 is the printer, as PrintReportTo expects.
    connect(preview, &QPushButton::clicked, this, [this] { PrintReportTo(0); });
    connect(printer, &QPushButton::clicked, this, [this] { PrintReportTo(1); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(buttons);
    setMinimumWidth(TwipsToPixels(6000));
}

void frmReports::centreOnScreen() {
    adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the dialog keeps the position Qt gives it.
    if (!screen) return;
    QRect frame = rect();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void frmReports::PrintReportTo(int destination) {
    // The busy cursor is reset with SetBusyCursor(0) on each normal exit and on a
    // ReportTemplateError.
    SetBusyCursor(11);
    try {
        if (destination == 1) {
            PrintReport(request_);
            SetBusyCursor(0);
            return;
        }
        // The preview shows its first page as soon as it is laid out.
        auto prepared = std::make_unique<PreparedReport>(request_, QString(), false);
        prepared->renderer().layoutSome(1);
        SetBusyCursor(0);
        // The preview takes its title from the title label.
        ReportPreviewDialog preview(std::move(prepared), title_->text(), this);
        Prompt::execDialog(&preview);
    } catch (const ReportTemplateError& error) {
        SetBusyCursor(0);
        // The failure text reads "(number)message", and the dialog stays open so the user can try
        // again.
        PlatformMessageBox(ReportFailureText(error), QString(), QStringLiteral("critical"));
    }
}

void ShowReportRunner(const ReportRequest& request) {
    // The active window is the parent and may be null.
    frmReports dialog(QApplication::activeWindow());
    dialog.setTitleText(request.title);
    dialog.setReportFileText(QStringLiteral("Report File: ") +
                             ReportTemplatePath(state().ReportFolder, request.templateName));
    Prompt::execDialog(&dialog);
}

}  // namespace vx
