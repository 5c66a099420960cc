/*
 * Declares the form that edits one user's privilege level for each program part, in a grid of
 * eight rows scrolled over all parts. Read-only accessors expose the levels, the setup, the top
 * part and the current grid row. The public methods are the load, save, delete and copy steps that
 * the RecordWindow overrides run.
 */
#pragma once

#include "admin/users/privilegeparts.h"
#include "core/forms/recordwindow.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vx {

class RowGrid;

// One user's privilege levels per program part, in a scrolling list of eight
// rows: the part's number, its title and its level by name. A level box takes
// only the digits 0 to 3, or a level chosen from the drop-down list.
class FrmUserPrivilege : public RecordWindow {
    Q_OBJECT
public:
    // Visible rows; parts beyond them are reached by scrolling.
    static constexpr int kGridRows = 8;

    explicit FrmUserPrivilege(QWidget* parent = nullptr);

    const PrivilegeLevels& levels() const { return levels_; }
    const PrivilegeSetup& setup() const { return setup_; }
    // Index of the part in grid row 0.
    int topPart() const;
    int currentGridRow() const { return currentRow_; }
    RowGrid* grid() const { return grid_; }

    void LoadPrivilegeSetup();
    bool LoadPrivileges(const QString& userName);
    void ClearAllLevels();
    void PaintRows(int first, int last);
    void SetTopRow(int top);
    void HighlightRow(int gridRow);
    bool CheckUserCode(int& fieldId);
    bool SavePrivileges(int& fieldId);
    void DeletePrivileges();
    void CopyPrivileges();

signals:
    void beeped();

protected:
    void PlaceWindow() override;
    void InitFieldIds() override;
    void ArrangeForMode() override;
    void SetCaptions() override;
    void SetFieldLengths() override;
    void ResetForm() override;
    bool SaveRecord(int& fieldId) override { return SavePrivileges(fieldId); }
    void ListRecords() override;
    void DeleteRecord() override { DeletePrivileges(); }
    void ExtraCommand(int index) override;
    bool StartNew(int& fieldId) override;
    void FieldLeft(int fieldId) override;
    // Toolbar indexes this form handles, among them delete (5) and copy (7).
    QSet<int> extraToolbarIndexes() const override { return {4, 5, 7}; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int language() const;
    QString levelName(int level) const;
    void beep();
    void refreshCells();
    bool enterLevelBox(int gridRow);
    void leaveLevelBox();
    bool levelBoxKey(QKeyEvent* key);
    void setCurrentLevel(int level);
    void moveUp();
    void moveDown();
    void placeDropDown(int gridRow);
    void fitLevelList();
    void fitRowsToFont();
    void listClicked(int level);
    void userCodeLeft();
    QString pickUser(const QString& searchText, QVariantList& row);
    bool showRefusal(const BilingualText& refusal);
    bool writeLevels(const QString& userName);

    QLabel* lblUserCode_;
    QLineEdit* edtUserCode_;
    QLabel* lblName_;
    QLabel* dspName_;
    QGroupBox* frame_;
    QLabel* headNumber_;
    QLabel* headTitle_;
    QLabel* headLevel_;
    RowGrid* grid_;
    QListWidget* listSecurity_;
    QPushButton* btnListSecurity_;

    PrivilegeSetup setup_;
    PrivilegeLevels levels_;
    // Grid row from 0 to kGridRows - 1, not a part index.
    int currentRow_ = 0;
    // -1 so the first HighlightRow paints every row.
    int highlighted_ = -1;
    // False while setup runs; list clicks are ignored then.
    bool entered_ = false;
    // Set when the button gets focus with the list hidden; enterLevelBox clears it.
    bool dropRequested_ = false;
};

}  // namespace vx
