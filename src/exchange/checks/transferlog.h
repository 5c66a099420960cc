#pragma once

#include "core/files/sharedfilewriter.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <memory>

namespace vx {

// The check log: every check before an exchange or an import of records writes
// its findings anew, Thai Windows-874 text with CRLF line ends, for the user to
// read.
//
// The hospital's workstations share the program folder, and one program runs
// there for a host and a user, so each host and user has a log of its own in
// the program folder, "TransferLog-<user>@<host>.txt", and the messages name
// that one. A log is written aside and put in its place whole when it is
// closed: a reader finds the last closed check of that workstation, never a
// log half written or mixed with another's. The folder's TransferLog.txt then
// takes a whole copy of it: the last check closed on any workstation.
class TransferLog {
public:
    // Begins a log that will replace the one at path (this workstation's log
    // when empty, which also renews the folder's TransferLog.txt).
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
    // Puts the log in place, whole. False when it could not be written: an
    // earlier log at its path is then removed, so that nobody reads it as
    // this check's. A link or special file in its place is never written
    // through: the log is then not written.
    bool close();

    // This workstation's log, which every message names.
    static QString defaultPath();
    // The log as messages name it: its full path, a closing apostrophe and a
    // blank.
    static QString namedInMessage();
    // TransferLog.txt of the program folder.
    static QString folderLogPath();

private:
    void endLine();
    bool writePending();

    SharedFileWriter file_;
    std::unique_ptr<SharedFileWriter> folderCopy_;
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
