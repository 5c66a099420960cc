/*
 * Runs one of two summary-report parameter windows, depending on the form key: the
 * chronic-register key shows a scrollable list of chronic diseases with tick boxes, and every
 * other key shows a group of radio options for service summaries. The disease list is held in the
 * parallel lists codes_, ticks_ and descriptions_, indexed by list position. A fixed page of rows,
 * each a number label, a check box and a name label, shows the slice of the list that starts at
 * topRow_; scrolling moves topRow_ and repaints, and each click writes back to ticks_, so ticks
 * survive scrolling. Toolbar command 6 prints: the ticked diseases become a chronic register
 * request, or the chosen option becomes a service summary request. ArrangeForMode reads the form
 * key to choose the frame and loads the list at that point.
 */
#include "reports/summary/frmquerysumreport.h"

#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/ui/msgbox.h"
#include "core/ui/windowhelpers.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <numeric>

namespace vx {

namespace {

const QString kServiceCaption = QStringLiteral("รายงานสรุปข้อมูลการใช้บริการ");
const QString kRegisterCaption = QStringLiteral("Query Report :: ผู้ป่วยเรื้อรัง");
// The only form key that switches the window to the disease-list mode.
const QString kRegisterKey = QStringLiteral("FormSummarizeChronicRegister");

// Places of the disease rows, in twips.
constexpr int kRowTop = 600;
constexpr int kRowHeight = 330;
// With eight rows this is 600 + 8 × 330 + 150 = 3390 twips.
constexpr int kFrameHeight = kRowTop + 8 * kRowHeight + 150;
// The frames' top, below the toolbar.
constexpr int kFrameTop = 900;

// The order of the disease list: by the code's numeric value ("2" before "10").
int numericCode(const QString& code) {
    // A code that is not a whole number ranks as 0, so codes "10", "2" and "A" are listed in the
    // order "A", "2", "10".
    bool numeric = false;
    const int value = code.trimmed().toInt(&numeric);
    return numeric ? value : 0;
}

// The same composed text is passed as both message texts.
void showError(const DataError& error) {
    const QString text = QStringLiteral("Unexpected Error #") + QString::number(error.number()) +
                         QStringLiteral(". ") + error.description();
    ShowMessage(BoxOk, text, text);
}

}  // namespace

FrmQuerySumReport::FrmQuerySumReport(QWidget* parent) : RecordWindow(parent) {
    setObjectName(QStringLiteral("frmQuerySumReport"));
    buildServiceFrame();
    buildDiseaseFrame();
    loadWindow();
    // Toolbar buttons 2 and 3 are hidden only after loadWindow has run.
    for (int index : {2, 3})
        if (QAction* button = ToolbarButton(toolbarMenu(), index)) button->setVisible(false);
}

void FrmQuerySumReport::buildServiceFrame() {
    frameService_ = new QGroupBox(QStringLiteral("ข้อมูลการใช้บริการ"), this);
    frameService_->setObjectName(QStringLiteral("FrameService"));
    frameService_->setStyleSheet(QStringLiteral("QGroupBox { color: blue; }"));
    frameService_->setGeometry(TwipsRect(120, kFrameTop, 5640, 2100));
    frameService_->setVisible(false);
    auto* group = new QButtonGroup(this);
    // place counts only the shown options, so hidden ones leave no gap: with the first of three
    // options hidden, the other two sit at 400 and 900 twips.
    int place = 0;
    const QList<ServiceSummaryOption>& all = ServiceSummaryOptions();
    for (int i = 0; i < all.size(); ++i) {
        auto* option = new QRadioButton(all.at(i).caption, frameService_);
        option->setObjectName(QStringLiteral("OptService_%1").arg(i));
        option->setProperty("index", i);
        option->setVisible(all.at(i).shown);
        if (all.at(i).shown) option->setGeometry(TwipsRect(240, 400 + place++ * 500, 5200, 380));
        // Every option, shown or hidden, joins the group with its position in
        // ServiceSummaryOptions as its id and as its index property, so chosenOption returns that
        // position.
        group->addButton(option, i);
        options_ << option;
    }
}

void FrmQuerySumReport::buildDiseaseFrame() {
    frame_ = new QGroupBox(this);
    frame_->setObjectName(QStringLiteral("Frame"));
    frame_->setGeometry(TwipsRect(120, kFrameTop, 5880, kFrameHeight));
    frame_->setVisible(false);
    auto* hash = new QLabel(QStringLiteral("#"), frame_);
    hash->setObjectName(QStringLiteral("LabelIndex"));
    hash->setGeometry(TwipsRect(120, 200, 600, 300));
    auto* disease = new QLabel(QStringLiteral("โรคเรื้อรัง"), frame_);
    disease->setObjectName(QStringLiteral("LabelChronicName"));
    disease->setGeometry(TwipsRect(1140, 200, 3000, 300));
    // Only kPageRows rows of widgets exist; they show whichever slice of the disease list starts
    // at topRow_.
    for (int i = 0; i < kPageRows; ++i) {
        const int top = kRowTop + i * kRowHeight;
        auto* number = new QLabel(frame_);
        number->setObjectName(QStringLiteral("editSurgeryIndex_%1").arg(i));
        number->setGeometry(TwipsRect(120, top, 600, 300));
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* box = new QCheckBox(frame_);
        box->setObjectName(QStringLiteral("chkChronicCode_%1").arg(i));
        box->setGeometry(TwipsRect(800, top, 300, 300));
        auto* name = new QLabel(frame_);
        name->setObjectName(QStringLiteral("editChronicName_%1").arg(i));
        name->setGeometry(TwipsRect(1140, top, 4300, 300));
        name->setFrameShape(QFrame::Panel);
        name->setFrameShadow(QFrame::Sunken);
        // The lambda captures the row number, not a list index; tickClicked adds topRow_ to find
        // the disease.
        connect(box, &QCheckBox::clicked, this, [this, i](bool on) { tickClicked(i, on); });
        numbers_ << number;
        boxes_ << box;
        names_ << name;
    }
    scroll_ = new QScrollBar(Qt::Vertical, frame_);
    scroll_->setObjectName(QStringLiteral("VScroll"));
    // The bar is as tall as the page of rows and starts with an empty range; ArrangeForMode hands
    // it to SetupRecordScrollBar after the list is loaded.
    scroll_->setGeometry(TwipsRect(5500, kRowTop, 255, kPageRows * kRowHeight));
    scroll_->setRange(0, 0);
    connect(scroll_, &QScrollBar::valueChanged, this, &FrmQuerySumReport::scrolled);
    frame_->installEventFilter(this);
}

// The wheel turned anywhere over the list scrolls it, as over its bar.
bool FrmQuerySumReport::eventFilter(QObject* watched, QEvent* event) {
    // The wheel event is passed to the scroll bar and consumed, so the frame does not handle it as
    // well.
    if (watched == frame_ && event->type() == QEvent::Wheel) {
        QApplication::sendEvent(scroll_, event);
        return true;
    }
    return RecordWindow::eventFilter(watched, event);
}

bool FrmQuerySumReport::chronicRegisterMode() const {
    return formKey() == kRegisterKey;
}

void FrmQuerySumReport::ArrangeForMode() {
    if (chronicRegisterMode()) {
        frame_->setVisible(true);
        LoadDiseaseList();
        SetupRecordScrollBar(scroll_, kPageRows, rowCount_);
        setWindowTitle(kRegisterCaption);
        resize(TwipsToPixels(6300), TwipsToPixels(kFrameHeight + 2000));
    } else {
        frameService_->setVisible(true);
        // Each option's enabled state depends on its index and on the current service year number,
        // as read when the window is arranged.
        for (int i = 0; i < options_.size(); ++i)
            options_[i]->setEnabled(ServiceSummaryOptionEnabled(i, state().ServiceYearNumber));
        setWindowTitle(kServiceCaption);
        resize(TwipsToPixels(6000), TwipsToPixels(5000));
    }
    PlaceChildWindow(this, QStringLiteral("Mid"));
}

// Reloading clears every tick: all diseases start unticked.
void FrmQuerySumReport::LoadDiseaseList() {
    codes_.clear();
    ticks_.clear();
    descriptions_.clear();
    // On a data error the message is shown and the list stays empty, since codes_ is filled only
    // after all rows are read and sorted.
    try {
        Recordset list;
        OpenRecordset(DataConnection(), list,
                      QStringLiteral("SELECT ChronicDiseaseCode, Description FROM ChronicDisease"));
        QStringList codes, descriptions;
        for (list.moveFirst(); !list.eof(); list.moveNext()) {
            codes << GetFieldValue(list, QStringLiteral("ChronicDiseaseCode")).toString();
            descriptions << GetFieldValue(list, QStringLiteral("Description")).toString();
        }
        QList<int> order(codes.size());
        std::iota(order.begin(), order.end(), 0);
        // Positions are sorted rather than the two lists themselves, so codes and descriptions
        // stay paired; equal numeric values are ordered by the code text, so "02" comes before
        // "2".
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int x = numericCode(codes.at(a)), y = numericCode(codes.at(b));
            return x != y ? x < y : codes.at(a) < codes.at(b);
        });
        for (int index : order) {
            codes_ << codes.at(index);
            ticks_ << 0;
            descriptions_ << descriptions.at(index);
        }
    } catch (const DataError& error) {
        showError(error);
    }
    rowCount_ = int(codes_.size());
    // Scroll events are switched off while the bar is reset, so scrolled ignores any valueChanged
    // signal this sends; topRow_ is then set directly and the rows are painted once.
    state().ScrollEventsOn = false;
    scroll_->setValue(0);
    topRow_ = 0;
    state().ScrollEventsOn = true;
    PaintRows();
}

void FrmQuerySumReport::PaintRows() {
    for (int row = 0; row < kPageRows; ++row) {
        const int index = topRow_ + row;
        const bool inList = index < rowCount_;
        numbers_[row]->setText(inList ? codes_.at(index) + QStringLiteral(". ") : QString());
        // Rows past the end of the list are blanked and disabled, so a click can reach only a real
        // disease.
        boxes_[row]->setChecked(inList && ticks_.at(index) == 1);
        boxes_[row]->setEnabled(inList);
        names_[row]->setText(inList ? descriptions_.at(index) : QString());
    }
}

void FrmQuerySumReport::tickClicked(int row, bool ticked) {
    const int index = topRow_ + row;
    // Writing by list index keeps the tick when the row later shows another disease; PaintRows
    // reads it back from ticks_.
    if (index < rowCount_) ticks_[index] = ticked ? 1 : 0;
}

void FrmQuerySumReport::scrolled(int value) {
    if (!state().ScrollEventsOn) return;
    // Pending events are run before topRow_ changes and the rows are repainted.
    QApplication::processEvents();
    topRow_ = value;
    PaintRows();
}

int FrmQuerySumReport::chosenOption() const {
    for (QRadioButton* option : options_)
        if (option->isChecked()) return option->property("index").toInt();
    // -1 means no option is chosen; PrintServiceSummary then asks the user to choose one.
    return -1;
}

// Returns the ticked diseases in list order, which is the numeric code order set by
// LoadDiseaseList.
QList<TickedDisease> FrmQuerySumReport::tickedDiseases() const {
    QList<TickedDisease> ticked;
    for (int i = 0; i < rowCount_; ++i)
        if (ticks_.at(i) == 1) ticked << TickedDisease{codes_.at(i), descriptions_.at(i)};
    return ticked;
}

void FrmQuerySumReport::PrintChronicRegister2() {
    const QList<TickedDisease> ticked = tickedDiseases();
    QStringList columns;
    try {
        // If the view's columns cannot be read, the error is shown and nothing is printed.
        columns = ChronicDiagnosisViewColumns();
    } catch (const DataError& error) {
        return showError(error);
    }
    QString missing;
    const ReportRequest request = ChronicRegisterRequest(ticked, columns, &missing);
    // ChronicRegisterRequest marks a ticked code it cannot use with an empty template name and
    // puts that code in missing.
    if (request.templateName.isEmpty()) {
        QString description;
        // The description of the missing code is taken from the ticked diseases for the message;
        // if several share the code, the last one is used.
        for (const TickedDisease& d : ticked)
            if (d.code == missing) description = d.description;
        ShowMessage(BoxOk,
                    QStringLiteral("The register cannot be limited to the chronic disease %1 (%2): "
                                   "its code has no count in the register's disease summary.")
                        .arg(missing, description),
                    QStringLiteral("ไม่สามารถเลือกผู้ป่วยตามโรคเรื้อรัง %1 (%2) ได้ "
                                   "เนื่องจากข้อมูลสรุปโรคของผู้ป่วยไม่มีรหัสโรคนี้")
                        .arg(missing, description));
        return;
    }
    RunReport(request);
}

void FrmQuerySumReport::PrintServiceSummary() {
    const int option = chosenOption();
    if (option < 0) {
        ShowMessage(BoxOk, QStringLiteral("Please choose the report to print."),
                    QStringLiteral("กรุณาเลือกรายงานที่ต้องการพิมพ์"));
        return;
    }
    RunReport(ServiceSummaryRequest(option));
}

// The window stores nothing: saving always reports failure and leaves the field id unchanged.
bool FrmQuerySumReport::SaveRecord(int& fieldId) {
    Q_UNUSED(fieldId);
    return false;
}

// Only command 6 does anything, and what it prints depends on the mode.
void FrmQuerySumReport::ExtraCommand(int index) {
    if (index != 6) return;
    if (chronicRegisterMode())
        PrintChronicRegister2();
    else
        PrintServiceSummary();
}

}  // namespace vx
