#pragma once

#include "core/picklist/pickquery.h"
#include "core/picklist/pickrows.h"

#include <QDialog>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace vx {

// The pick list's modal window. It lives for one call of ShowPickList.
class FrmEditPopUp : public QDialog {
    Q_OBJECT
public:
    explicit FrmEditPopUp(QWidget* parent = nullptr);

    // Corrects the wanted position (twips) for the screen, opens PickListSql on
    // db and moves the window. False with the database's text when the query
    // cannot be opened.
    bool placeAndOpen(const QSqlDatabase& db, bool showHeaders, bool allowNewEdit, double left,
                      double top, QString* error);

    // "OK", "EDIT", "NEW", "CANCEL", or empty while the window is open.
    QString closingWord() const { return closingWord_; }
    // The current row's values; empty when there is no current row.
    QVariantList currentRowValues() const;

    // Find, Filter, Sort, Expand and Print as their buttons run them.
    void find();
    void filter();
    void sort();
    void expand();
    void print();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void buildControls();
    void sizeByPopupContext();
    void firstActivation();
    void layOutColumns();
    void fitCaptions();
    void enableButtons();
    void operatorChosen(int index);
    void chooseSearchColumn(int column);
    void gridCurrentChanged(const QModelIndex& current);
    int currentRow() const;
    void moveToRow(int row, int column);
    bool reload(QString* error);
    void finish(const QString& word);
    void closeFromGrid();
    bool searchBoxKey(QKeyEvent* key);
    bool gridKey(QKeyEvent* key);
    picklist::SearchOperator chosenOperator() const;
    QStringList printLines() const;

    QTableView* tableData_ = nullptr;
    QLabel* cellName_ = nullptr;
    QComboBox* operatorList_ = nullptr;
    QLineEdit* textSearch_ = nullptr;
    QPushButton* btnClear_ = nullptr;
    QLineEdit* textSearch2_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QPushButton* btnSort_ = nullptr;
    QPushButton* btnFind_ = nullptr;
    QPushButton* btnFilter_ = nullptr;
    QPushButton* btnEdit_ = nullptr;
    QPushButton* btnNew_ = nullptr;
    QPushButton* btnPrint_ = nullptr;
    QPushButton* btnExpand_ = nullptr;
    picklist::PickRowsModel* data_ = nullptr;

    int windowWidthTwips_ = 0;
    QSqlDatabase db_;
    QStringList fieldNames_;
    int searchColumn_ = 0;
    QString searchField_;
    QString baseSql_;
    QString filterText_;
    QList<picklist::FilterCondition> filters_;
    int sortColumn_ = -1;
    bool allowNewEdit_ = false;
    bool gridEventsOn_ = true;
    bool firstActivation_ = true;
    int lastMouseY_ = 0;  // grid position of the last mouse release, in pixels
    QString closingWord_;
};

}  // namespace vx
