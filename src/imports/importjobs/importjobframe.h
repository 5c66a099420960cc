#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;

namespace vx {

// The small progress window frmImportPatient in which one import job runs: a
// progress bar and a label that first says "please wait", then the job's
// percentage. It has no close box; it lives only while its job runs.
class FrmImportPatient : public QWidget {
    Q_OBJECT
public:
    explicit FrmImportPatient(const QString& formKey);

    const QString& formKey() const { return formKey_; }
    QProgressBar* progressBar() const { return progressBar_; }
    QLabel* label() const { return label_; }

    // Shows the window in the main window's document area (top-level without
    // one), centred.
    void showCentred();

private:
    QString formKey_;
    QProgressBar* progressBar_;
    QLabel* label_;
};

// What a job sees of the window it runs in: its input file dialog, its
// progress bar and its percentage label. Progress is painted at most every
// 100 ms, never once per row; while it is painted, the user's input to other
// windows is dropped, as a modal progress dialog would drop it.
class ImportProgress {
public:
    explicit ImportProgress(FrmImportPatient& window);
    ImportProgress(const ImportProgress&) = delete;
    ImportProgress& operator=(const ImportProgress&) = delete;

    const QString& formKey() const;

    // Asks for the job's input file through the window's dialog, starting in
    // the program folder. filter is "description|pattern|description|pattern".
    // Empty when no file was chosen; a name without an extension counts as no
    // choice.
    QString chooseFile(const QString& title, const QString& filter);

    // Shows the window; a job calls it once it has its input.
    void showWindow();
    // For jobs whose progress is no count (the bar stays hidden).
    void hideBar();
    // The bar's maximum (at least 1); its value starts at 0.
    void setMaximum(int maximum);
    // The bar's value (kept within the maximum) and the whole percentage the
    // label shows as "<percent> %"; painted when 100 ms have passed since the
    // last paint.
    void report(int value, int percent);
    // The bar full and "100 %", painted at once.
    void finish();

private:
    void paint();

    FrmImportPatient& window_;
    int value_ = 0;
    int percent_ = 0;
    qint64 lastPaint_ = -1;
};

// A job of frmImportPatient; everything it needs comes through its progress.
using ImportJob = std::function<void(ImportProgress&)>;

// Runs job as the load of a new frmImportPatient bound to key: "please wait" in
// the label and the status bar, the job (the hourglass on every window once it
// shows the window), then the pointer and status bar given back and the window
// closed, also when the job throws. While one job runs no second one starts: the call returns at
// once.
void RunImportJob(const QString& key, const ImportJob& job);
bool ImportJobRunning();

// Registers job for the worker key; the dispatcher then runs it in the frame.
void RegisterImportJob(const QString& key, ImportJob job);
// Makes frmImportPatient the window every worker key runs in.
void RegisterImportJobFrame();

// Seams for tests: the clock the painting interval is measured on (milliseconds,
// rising; empty gives the steady clock back), and a watcher told each paint.
void SetImportProgressClock(std::function<qint64()> now);
using ImportProgressWatcher =
    std::function<void(const FrmImportPatient& window, int value, const QString& label)>;
void SetImportProgressWatcher(ImportProgressWatcher watcher);

}  // namespace vx
