#pragma once

#include "core/forms/recordwindow.h"

#include <QPalette>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace vx {

// The frame of the exchange windows: the month, file, scope and hospital rows
// that describe a transfer file, the OK, Close and View Report buttons, and the
// work files of the last piece of work (the database extracted or built, and
// the summary's report data), removed when the window closes.
class ExchangeWindow : public RecordWindow {
    Q_OBJECT
public:
    ~ExchangeWindow() override;

    const QString& reportDataPath() const { return reportData_; }
    // The summary of the last piece of work: the one before goes with its folder.
    void setReportDataPath(const QString& path);
    // Empties the file, month, hospital code, name and type.
    void clearFileFields();
    void FocusField(int fieldId) override;
    // The summary of the last file sent or opened.
    void viewReport();

protected:
    // The field ids of the rows.
    static constexpr int kMonthId = 0;
    static constexpr int kFileId = 1;
    static constexpr int kCodeId = 2;
    static constexpr int kRowHeight = 315;

    // Where the rows' labels and inputs stand, and the gap after an input and
    // below a row (twips).
    struct RowColumns {
        int labelLeft;
        int labelWidth;
        int inputLeft;
        int inputWidth;
        int gap;
    };

    // firstField: where a new piece of work begins.
    ExchangeWindow(const QString& name, int firstField, const RowColumns& columns, QWidget* parent);

    // The rows, built in the window's order.
    void buildMonthRow();
    void buildFileRow();
    // The scope frame with its options at places, then the hospital's rows.
    void buildScopeRows(const QList<QRect>& places);
    void buildButtons(const QString& okText);
    // Places a row's label, input and button (if any) at top and shows them;
    // the next row's top.
    int placeRow(QLabel* label, QWidget* input, QWidget* button, int top);

    void showRowCaptions();
    // The scope All, no hospital.
    void resetScope();
    // The first row left empty that the work needs (-1: none) among the rows shown.
    int missingField() const;
    // The message of an incomplete screen; false.
    bool refuseIncomplete();
    void removeWorkFiles();
    void lookUpHospital();

    bool StartNew(int& fieldId) override;
    bool SaveRecord(int& fieldId) override;
    bool savesRecords() const override { return false; }
    void closeEvent(QCloseEvent* event) override;

    // The text of the language shown.
    static QString byLanguage(const QString& english, const QString& thai);
    static void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);
    // A box that shows a value read from the file, not typed.
    static void showAsValue(QWidget* box);
    static void markRequired(const QList<QLabel*>& labels);

    QString workDatabase_;
    QString reportData_;

    QLabel* labelMonth_ = nullptr;
    QLineEdit* editMonth_ = nullptr;
    QToolButton* btnMonthList_ = nullptr;
    QLabel* labelFile_ = nullptr;
    QLineEdit* editFile_ = nullptr;
    QPushButton* btnFileList_ = nullptr;
    QGroupBox* frameScope_ = nullptr;
    QRadioButton* optAll_ = nullptr;
    QRadioButton* optSupra_ = nullptr;
    QRadioButton* optSelect_ = nullptr;
    QLabel* labelCode_ = nullptr;
    QLineEdit* editCode_ = nullptr;
    QToolButton* btnCodeList_ = nullptr;
    QLabel* labelName_ = nullptr;
    QLabel* editName_ = nullptr;
    QLabel* labelType_ = nullptr;
    QLabel* editType_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QPushButton* btnReport_ = nullptr;

private:
    void scopeChosen();

    const int firstField_;
    const RowColumns columns_;
};

}  // namespace vx
