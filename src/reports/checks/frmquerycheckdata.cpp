/*
 * Builds the incomplete-data check window. It makes twelve hidden radio buttons captioned from
 * IncompleteChecks, then shows and stacks the seven listed in kVisibleOrder. On opening it creates
 * any missing check views. Print is extra command 6: it builds a ReportRequest from the chosen
 * check's template and runs it.
 */
#include "reports/checks/frmquerycheckdata.h"

#include "core/data/dataaccess.h"
#include "core/forms/controls.h"
#include "core/ui/windowhelpers.h"
#include "reports/checks/checkviews.h"
#include "reports/query/reportprints.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>

namespace vx {

namespace {

const QString kTitle = QStringLiteral("รายงานสรุปข้อมูลที่ไม่สมบูรณ์");
// The visible options from the top.
const int kVisibleOrder[] = {5, 6, 7, 10, 11, 8, 9};

}  // namespace

FrmQueryCheckData::FrmQueryCheckData(QWidget* parent) : RecordWindow(parent) {
    setObjectName(QStringLiteral("frmQueryCheckData"));
    setWindowTitle(kTitle);
    resize(TwipsToPixels(7880), TwipsToPixels(4995));

    auto* frame = new QGroupBox(QStringLiteral("ตรวจสอบข้อมูลที่ไม่สมบูรณ์"), this);
    frame->setObjectName(QStringLiteral("FrameCheckData"));
    frame->setStyleSheet(QStringLiteral("QGroupBox { color: blue; }"));
    // Below the toolbar, so that the caption is seen whole.
    frame->setGeometry(TwipsRect(120, 900, 7600, 3900));
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 12; ++i) {
        auto* option = new QRadioButton(frame);
        option->setObjectName(QStringLiteral("OptCheckData_%1").arg(i));
        option->setProperty("index", i);
        // Non-null for every i from 0 to 11, since each option has a check.
        option->setText(IncompleteCheckOfOption(i)->caption);
        option->setVisible(false);
        group->addButton(option, i);
        options_ << option;
    }
    int place = 0;
    for (int index : kVisibleOrder) {
        // Rows are 460 twips apart from a top of 360. Example: the third entry, option 7, has
        // place 2 and a top of 360 + 2 * 460 = 1280.
        options_[index]->setGeometry(TwipsRect(240, 360 + place++ * 460, 7200, 380));
        options_[index]->setVisible(true);
    }
    loadWindow();
    // Toolbar buttons 2 and 3 are hidden only after loadWindow; a button that ToolbarButton does
    // not find is skipped.
    for (int index : {2, 3})
        if (QAction* button = ToolbarButton(toolbarMenu(), index)) button->setVisible(false);
    CheckViewExists();
    // Option 5 is checked first, matching chronicOption's fallback when nothing is checked.
    options_[5]->setChecked(true);
    options_[5]->setFocus();
}

void FrmQueryCheckData::PlaceWindow() {
    PlaceChildWindow(this, QStringLiteral("Mid"));
}

void FrmQueryCheckData::CheckViewExists() {
    CreateMissingCheckViews(DataConnection());
}

int FrmQueryCheckData::chosenOption() const {
    for (QRadioButton* option : options_)
        if (option->isChecked()) return option->property("index").toInt();
    // The same default as the option checked by the constructor.
    return 5;
}

ReportRequest FrmQueryCheckData::printRequest() const {
    ReportRequest r;
    r.title = kTitle;
    r.templateName = IncompleteCheckOfOption(chosenOption())->templateName;
    // The request carries six locations: five edition-year locations, then the system data
    // location, in that order.
    for (int i = 0; i < 5; ++i) r.locations << EditionYearLocation();
    r.locations << SystemDataLocation();
    return r;
}

void FrmQueryCheckData::PrintIncompleteReport() {
    RunReport(printRequest());
}

bool FrmQueryCheckData::SaveRecord(int& fieldId) {
    Q_UNUSED(fieldId);
    return false;
}

void FrmQueryCheckData::ExtraCommand(int index) {
    if (index == 6) PrintIncompleteReport();
}

}  // namespace vx
