#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;

namespace vx {

class ClickLabel;

// The month picker (frmMonthList). It reads the initial "mm/yyyy" from exchange
// slot 1 as it opens and keeps slot 1 = month (1 to 12), slot 2 = year as the
// user chooses; OK sets slot 3 true, Cancel false.
class MonthPickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit MonthPickerDialog(QWidget* parent = nullptr);

    QString oldValue() const { return oldValue_; }
    int selectedMonth() const { return selected_; }  // 0 to 11
    int year() const { return year_; }

public slots:
    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildYearRow();
    void buildMonths();
    void chooseMonth(int index);
    void stepYear(int step);

    QLabel* editYear_ = nullptr;
    QLineEdit* editFocus_ = nullptr;
    std::array<ClickLabel*, 12> months_{};
    QString oldValue_;
    int selected_ = 0;
    int year_ = 0;
};

// The month and year an initial "mm/yyyy" text names; false when it names none
// (month 1 to 12, year 1 to 9999; a one-digit month is accepted).
bool ReadMonthText(const QString& text, int& month, int& year);

// Shows the month picker at left, top (screen pixels, no correction) and returns
// the chosen month as "mm/yyyy" on OK, initialText unchanged on Cancel. month and
// year receive what the picker showed as it closed, on OK and Cancel alike.
// initialText empty, or naming no month, opens on the month the program started
// in, in the open service year. Exchange slots 1 to 3 are empty again afterwards.
QString PickMonth(int top, int left, const QString& initialText, int& month, int& year);

}  // namespace vx
