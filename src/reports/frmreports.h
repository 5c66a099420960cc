#pragma once

#include <QDialog>
#include <QVariant>

class QLabel;

namespace vx {

// The report runner dialog. While it is built it takes its input from the
// exchange slots (then clears them): slot 1 the template path (element 0) and
// the record selection formula (element 2), slot 2 the data files (element 0
// is also the report's connection text), slot 3 the formulas, slot 4 the sort
// fields, slot 5 the subreports (rows of name and number of data files). A slot
// that does not hold a list counts as a one-element list.
class frmReports : public QDialog {
    Q_OBJECT
public:
    explicit frmReports(QWidget* parent = nullptr);

    void setTitleText(const QString& text);       // label TtlMessage
    void setReportFileText(const QString& text);  // label ReportName

    const QString& templatePath() const { return templatePath_; }
    const QString& selectionFormula() const { return selectionFormula_; }
    const QString& connectionText() const { return connectionText_; }
    const QVariantList& dataFiles() const { return dataFiles_; }
    const QVariantList& formulas() const { return formulas_; }
    const QVariantList& sortFields() const { return sortFields_; }
    const QVariantList& subreports() const { return subreports_; }

private:
    void takeExchangeSlots();
    void buildLayout();
    void centreOnScreen();
    void tellOutputNotReady();

    QLabel* title_ = nullptr;
    QLabel* reportName_ = nullptr;
    QString templatePath_;
    QString selectionFormula_;
    QString connectionText_;
    QVariantList dataFiles_;
    QVariantList formulas_;
    QVariantList sortFields_;
    QVariantList subreports_;
};

}  // namespace vx
