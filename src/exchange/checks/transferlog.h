#pragma once

#include <QDate>
#include <QFile>
#include <QString>
#include <QVariant>

namespace vx {

// The check log TransferLog.txt in the program folder: every check before an
// exchange or an import of records creates it anew and writes its findings,
// Thai Windows-874 text with CRLF line ends, for the user to read.
class TransferLog {
public:
    // Creates the log anew at path (the program folder's log when empty).
    explicit TransferLog(const QString& path = QString());
    ~TransferLog();
    TransferLog(const TransferLog&) = delete;
    TransferLog& operator=(const TransferLog&) = delete;

    void line(const QString& text = QString());
    // A line of several pieces, written without building it first.
    template <typename... Pieces>
    void lineOf(const Pieces&... pieces) {
        if (!file_.isOpen()) return;
        (pending_.append(pieces), ...);
        endLine();
    }
    // The closing line of a check that found nothing.
    void complete();
    bool close();

    static QString defaultPath();
    // The log as messages name it: the program folder, the file name, a closing
    // apostrophe and a blank.
    static QString namedInMessage();

private:
    void endLine();
    bool writePending();

    QFile file_;
    QString pending_;  // lines not yet encoded and written
};

inline const QString kLogComplete = QStringLiteral("   - บันทึกสมบูรณ์");

// A date as the log writes it: the short date, followed by the time of day when
// it is not midnight; empty text when the value is not a date.
QString GeneralDateText(const QVariant& value);

// GeneralDateText of many values one after another: each day's text is made
// once for a run of values of the same day.
class GeneralDates {
public:
    QString text(const QVariant& value);

private:
    QDate day_;
    QString dayText_;
};

}  // namespace vx
