/*
 * Builds a small window where the user names an old Access data file, either typed or chosen
 * through a file dialog, and previews the chronic-patient register from it. The report button
 * turns the box's text into a ReportRequest with OldChronicRegistorRequest and hands it to
 * PreviewReport. The close button shuts the hosting MDI frame, or the window itself when it has no
 * frame. Between calls the window keeps only the last non-empty name the dialog returned.
 */
#include "reports/oldregister/frmreportoldchronicregistor.h"

#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "core/ui/windowhelpers.h"
#include "reports/layer/reportoutput.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>

#include <exception>

namespace vx {

namespace {

// Used both as the window title and as the report title in the request.
const QString kCaption = QStringLiteral("รายงานผู้ป่วยเรื้อรังจากฐานข้อมูลเก่า");
const QString kTemplate = QStringLiteral("OldChronicRegistor");
// The template reads every one of its tables from the chosen file.
constexpr int kDataFileEntries = 11;

// These flags give a title bar, a system menu and a close button only; event() applies the same
// set to the MDI frame.
constexpr Qt::WindowFlags kFrameFlags = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption,
                        const QRect& place) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    return button;
}

}  // namespace

// All 11 locations get the same path, and the path is also passed as the DataFile parameter, so
// the template reads its tables and parameter from one file.
ReportRequest OldChronicRegistorRequest(const QString& path) {
    ReportRequest request;
    request.title = kCaption;
    request.templateName = kTemplate;
    for (int entry = 0; entry < kDataFileEntries; ++entry) request.locations << path;
    request.parameters.insert(QStringLiteral("DataFile"), path);
    return request;
}

FrmReportOldChronicRegistor::FrmReportOldChronicRegistor(QWidget* parent)
    : QWidget(parent, Qt::Window | kFrameFlags) {
    setObjectName(QStringLiteral("frmReportOldChronicRegistor"));
    setWindowTitle(kCaption);
    // The size is fixed because every child below is placed absolutely in twips.
    setFixedSize(TwipsToPixels(5800), TwipsToPixels(1800));
    setProperty(kCentreInHost, true);

    auto* label = new QLabel(QStringLiteral("เลือกไฟล์ฐานข้อมูลเก่า :"), this);
    label->setObjectName(QStringLiteral("LabelFile"));
    label->setStyleSheet(QStringLiteral("color: blue;"));
    label->setGeometry(TwipsRect(120, 150, 3000, 300));

    editFile_ = new QLineEdit(this);
    editFile_->setObjectName(QStringLiteral("editFile"));
    editFile_->setGeometry(TwipsRect(120, 480, 5000, 360));

    makeButton(this, QStringLiteral("btnFileList"), QStringLiteral("..."),
               TwipsRect(5160, 480, 480, 360));
    auto* report = makeButton(this, QStringLiteral("btnReport"), QStringLiteral("ดูรายงาน"),
                              TwipsRect(2640, 1020, 1440, 450));
    auto* close = makeButton(this, QStringLiteral("bthClose"), QStringLiteral("ปิด"),
                             TwipsRect(4200, 1020, 1440, 450));

    // This button is found by its object name, so that name must stay in step with the makeButton
    // call above or findChild returns null and the connection fails.
    connect(findChild<QPushButton*>(QStringLiteral("btnFileList")), &QPushButton::clicked, this,
            &FrmReportOldChronicRegistor::chooseFile);
    connect(report, &QPushButton::clicked, this, &FrmReportOldChronicRegistor::showReport);
    connect(close, &QPushButton::clicked, this, &FrmReportOldChronicRegistor::closeFrame);
}

QString FrmReportOldChronicRegistor::fileText() const {
    return editFile_->text();
}

void FrmReportOldChronicRegistor::chooseFile() {
    // After Cancel the box shows the name the dialog last gave.
    const QString chosen = ChooseOpenFile(QStringLiteral("Select Old Data File"), state().AppFolder,
                                          QStringLiteral("Access File (*.mdb)"));
    // Before any file has been chosen, dialogFileName_ is empty, so a first Cancel empties the
    // box.
    if (!chosen.isEmpty()) dialogFileName_ = chosen;
    editFile_->setText(dialogFileName_);
}

void FrmReportOldChronicRegistor::showReport() {
    const QString path = fileText();
    if (path.isEmpty()) return;
    // Whatever fails is told; the window and the program go on.
    try {
        PreviewReport(OldChronicRegistorRequest(path));
    } catch (const std::exception& error) {
        PlatformMessageBox(QString::fromUtf8(error.what()), QString(), QStringLiteral("critical"));
    }
}

bool FrmReportOldChronicRegistor::event(QEvent* event) {
    // Inside the main window the frame offers neither maximize nor minimize.
    if (event->type() == QEvent::ParentChange)
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
            frame->setWindowFlags(Qt::SubWindow | kFrameFlags);
    // The event is always passed on, so normal handling of the parent change still runs.
    return QWidget::event(event);
}

void FrmReportOldChronicRegistor::closeFrame() {
    // Closing the MDI frame, not just this widget, leaves no empty frame behind in the main
    // window.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

}  // namespace vx
