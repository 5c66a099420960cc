#pragma once

#include "core/ui/prompt.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

// The bilingual box (frmMsgBox): a message in the language LanguageFlag picks
// when the box is made, the buttons and inputs of a kind, and the code of the
// button pressed. A box serves one showing.
class FrmMsgBox : public QDialog {
    Q_OBJECT
public:
    explicit FrmMsgBox(QWidget* parent = nullptr);

    // Everything a showing sets before the box appears. maxLength 0: no limit.
    void apply(int kind, const QString& englishText, const QString& thaiText, int maxLength1,
               int maxLength2, const QString& caption);

    int kind() const { return kind_; }
    // Code of the button pressed ("1", "2", "6", "7"); empty until one is.
    QString tag() const { return tag_; }
    // What the showing returns: the tag, or "2" for a login box left without one.
    QString answer() const;
    QString input1() const;
    QString input2() const;

public slots:
    // The window's close button: no button code, and nothing typed is kept.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void placeAtDesign();
    void layOut(int kind);
    void growToFitText();
    void press(const QString& code);
    void swapLanguage();
    void showLanguagePicture();
    QWidget* firstFocus() const;

    int kind_ = 0;
    QString tag_;
    QLabel* picture_ = nullptr;
    QLabel* thaiMsg_ = nullptr;
    QLabel* englishMsg_ = nullptr;
    QLineEdit* value1_ = nullptr;
    QLineEdit* value2_ = nullptr;
    QPushButton* btnYes_ = nullptr;
    QPushButton* btnNo_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QPushButton* btnLanguage_ = nullptr;
};

// The interactive form of the ShowMessage prompt: shows the box for request
// through Prompt::execDialog and reads back the button code and both inputs.
PromptAnswer RunMsgBox(const PromptRequest& request);

}  // namespace vx
