#pragma once

#include "core/forms/captionedcontrols.h"
#include "core/forms/codepicklists.h"
#include "core/forms/entrygrids.h"
#include "core/forms/pagebridges.h"
#include "core/forms/patientheader.h"
#include "core/forms/recordwindow.h"
#include "core/grids/feegrid.h"
#include "core/grids/rowgrid.h"
#include "core/records/numberedsave.h"

#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <memory>
#include <optional>

class QTabWidget;
class QToolButton;

namespace vx {

// An external cause's code (V, W, X, or Y but Y83.0).
bool IsExternalCauseCode(const QString& code);

// The field ids of the header's fields an edition starts with, and of the
// patient's birth date, the first field of a loaded record.
struct EntryFieldIds {
    int networkHospital;
    int card;
    int birthDate;
};

// The objectNames of a row of caption, code box, "..." button and name panel.
struct CodeRowNames {
    const char* caption;
    const char* box;
    const char* button;
    const char* name;
};

// Where such a row's parts stand (twips); the button follows the box.
struct CodeRowColumns {
    int captionLeft;
    int captionWidth;
    int boxLeft;
    int boxWidth;
    int nameLeft;
    int nameWidth;
};

// The stored record's key and patient as its header shows them.
struct StoredPatient {
    const TransactionKey& key;
    const QString& mainHospitalName;
    const QString& subHospitalName;
    const QString& hospitalType;
    const QString& hn;
    const QString& name;
    const QDate& birthDate;
};

// A column of the record list: its field with its English and Thai heading.
struct ListColumn {
    const char* field;
    QString english;
    QString thai;
};

// What a change of language shows in an entry window beside the shared captions.
struct EntryCaptions {
    const QList<BilingualCaption>& own;
    BilingualText title;
    QList<BilingualText> pages;
    QString feeTable;  // the year's fee table naming the fee rows, and its code column
    QString feeCodeColumn;
    bool feeRowCodes = false;
    QList<std::pair<const char*, QString>> fixedTexts;
};

// The skeleton of the per-patient entry windows (a visit, a stay): the patient
// header above a row of pages holding the patient's birth date, sex and
// hospital number, the admit date, the hospital the patient was sent on to,
// the diagnosis and surgery grids and the fee rows. It runs what these windows
// do alike: their load, list, delete and duplicate flows, their pick lists and
// the field rules of the controls they share; the windows keep their own
// fields, checks and records.
class PatientEntryWindow : public RecordWindow {
    Q_OBJECT
public:
    RowGrid* diagnosisGrid() const { return grids_[0]; }
    RowGrid* surgeryGrid() const { return grids_[1]; }
    FeeGrid* feeGrid() const { return fees_; }
    QTabWidget* tabs() const { return tabs_; }

    // Reads the record of the key shown in the four key controls onto a cleared screen.
    virtual void LoadTransaction() = 0;

protected:
    PatientEntryWindow(const QString& name, const EntryFieldIds& fields, QWidget* parent);

    void PlaceWindow() override;
    // The list and Delete buttons.
    QSet<int> extraToolbarIndexes() const override { return {4, 5}; }

    // The pages below the card row at rowTop (twips), as wide as width; a click
    // on a page's tab focuses its field of targets. The last page holds the fees.
    QList<QWidget*> buildPages(const QString& name, int rowTop, int width,
                               const QList<int>& targets);
    // A page's tab was clicked, before the page's field takes the focus.
    virtual void pageOpened(int page) { Q_UNUSED(page); }
    // A caption and a box (names.button, names.name and the name's place unused).
    QLineEdit* buildBoxRow(QWidget* page, const CodeRowNames& names, int top,
                           const CodeRowColumns& at);
    // A caption, a box and its "..." button (names.name and the name's place unused).
    QToolButton* buildPickRow(QWidget* page, const CodeRowNames& names, int top,
                              const CodeRowColumns& at, QLineEdit*& box);
    QToolButton* buildCodeRow(QWidget* page, const CodeRowNames& names, int top,
                              const CodeRowColumns& at, QLineEdit*& box, QLabel*& name);
    // The sex caption at left and the two options after it.
    QLabel* buildSexOptions(QWidget* page, int left, int top);
    // The transfer hospital's row, its type's caption at typeCaption and its type at typeLeft.
    void buildTransferRow(QWidget* page, int top, const CodeRowColumns& at,
                          const QRect& typeCaption, int typeLeft);
    // The surgery grid in frame: code, description, date, physician and his
    // name, as wide as widths.
    RowGrid* buildSurgeryGrid(QWidget* frame, const QList<int>& widths,
                              const RowGrid::Options& options);
    // Gives the cells of grid named in picks a "..." button on each visible line.
    void addCellPickButtons(int grid, const QList<std::pair<int, QString>>& picks,
                            const std::function<void(int column, int line)>& pick);
    // The fee columns: social, patient, (insurance,) others.
    static QList<FeePayer> feePayers(bool insurance);
    // Keeps the fee grid's captions for the changes of language.
    void keepFeeCaptions();

    void showEntryCaptions(const EntryCaptions& captions);
    // The key's text lengths as the record's header table takes them.
    void limitKeyLengths(const std::function<int(const char* column)>& length);
    // Empties the header, the boxes and labels, the grids and the fees.
    void clearEntry(const QList<QLineEdit*>& boxes, const QList<QLabel*>& labels);
    // The edition's key controls, then the first field it types.
    void openForEdition(const QList<QLineEdit*>& patientBoxes);

    // The load: the record of the key shown, read by read onto a cleared screen
    // by show (found: whether there was one), its key then locked.
    void loadStored(const std::function<bool(const TransactionKey& key)>& read,
                    const std::function<void(bool found)>& show);
    // A stored record of the same key is offered for loading; false when the
    // clerk declined it.
    bool offerStoredRecord(const std::optional<TransactionKey>& found, const QString& title);
    // The list of the records sql selects; the record chosen is loaded (on a
    // cleared screen first when resetFirst). The columns begin with the key's
    // number, network hospital (code and name) and card, and name the main
    // hospital's code somewhere.
    void listAndLoad(const QString& sql, const QList<ListColumn>& columns, bool resetFirst);
    // Deletes the record shown by remove once the clerk confirmed it.
    void deleteShown(
        const std::function<bool(const TransactionKey& key, const QString& formKey)>& remove);
    // A refused save, once the window showed its page or fee row: the row of its
    // grid brought into view, then its message; fieldId names its field.
    template <class Refusal>
    bool refuseSave(const Refusal& refusal, int& fieldId) {
        showRefusalMessage(refusal.grid, refusal.row, refusal.message);
        fieldId = refusal.field;
        return false;
    }
    void showRefusalMessage(int grid, int row, const BilingualText& message);
    // The end of a save that passed its checks.
    bool finishSave(NumberedSaveOutcome outcome);
    // The stored record's key, hospitals and patient but for his sex.
    void showStoredPatient(const StoredPatient& stored);
    // The record's key, network hospital's type and patient as the screen shows them.
    template <class Record>
    void readPatient(Record& r) const {
        r.key = header_.key();
        r.hospitalType = header_.hospitalType->text();
        r.hn = editHospitalNo_->text();
        r.sex = sex_->code();
        r.name = header_.patientName->text();
        r.birthDate = dateIn(editBirthDate_);
    }
    // The date a box shows, day first.
    static QDate dateIn(const QLineEdit* box);

    // Field rules.
    void leaveBirthDate();
    void leaveTransferHospital();
    // Looks the code of a cell up with sql: a code not found is emptied, the
    // first column read goes to nameColumn (-1: none). values: the row read.
    bool lookUpCellCode(int grid, int row, int column, int nameColumn, const QString& sql,
                        QVariantList* values = nullptr);

    // Pick lists: the field takes the focus once the list is closed, so that its
    // own rule checks the value when it is left. False when the list failed.
    bool pickFor(int fieldId, const PickListSource& source, const QWidget* anchor,
                 QVariantList& row, QString& answer,
                 const QString& privilegeKey = QStringLiteral("FormTemp"), bool newEdit = false);
    PickListSource patientList(const QStringList& englishCaptions = QStringList()) const;
    PickListSource transferHospitalList() const;
    void showPickedPatient(const QVariantList& row);
    void showPickedTransfer(const QVariantList& row);
    void pickDateInto(QLineEdit* box, int fieldId, bool runRules);
    // A code for a cell; named: its description shows beside it.
    bool pickCellCode(int grid, int column, int line, const PickListSource& source, bool physicians,
                      bool named);

    const EntryFieldIds fields_;
    CaptionedControls controls_;
    PatientHeader header_;
    QTabWidget* tabs_ = nullptr;
    QLineEdit* editBirthDate_ = nullptr;
    std::unique_ptr<SexOptions> sex_;
    QLineEdit* editHospitalNo_ = nullptr;
    QLineEdit* editAdmitDate_ = nullptr;
    QLineEdit* editTransferToHospitalCode_ = nullptr;
    QToolButton* btnTransferToHospitalList_ = nullptr;
    QLabel* editTransferToHospitalName_ = nullptr;
    QLabel* editTransferToHospitalType_ = nullptr;
    RowGrid* grids_[2] = {nullptr, nullptr};
    FeeGrid* fees_ = nullptr;
    PageBridges* bridges_ = new PageBridges(this);
};

}  // namespace vx
