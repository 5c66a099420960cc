#pragma once

#include "exchange/checks/transferlog.h"

#include <QString>

namespace vx {

// The check log of a task of several steps, such as a network hospital's
// month checked and then merged: each step adds its lines after the earlier
// steps', and publish() puts the whole of it in place as this workstation's
// log (TransferLog, which also renews the folder's copy). A message that sends
// the clerk to the log therefore finds every line of the task until then, and
// no later step overwrites an earlier one's. The lines stay in memory until
// the task ends; the log stays until the workstation's next check.
class StepLog {
public:
    void line(const QString& text = QString()) { lineOf(text); }
    // A line of several pieces, written without building it first.
    template <typename... Pieces>
    void lineOf(const Pieces&... pieces) {
        (text_.append(pieces), ...);
        text_.append(QStringLiteral("\r\n"));
    }
    // Lines as text() gave them, after the lines so far.
    void lines(const QString& text) { text_.append(text); }
    // The closing line of a check that found nothing.
    void complete() { line(kLogComplete); }
    // The task failed: "ไม่สามารถนำเข้าข้อมูลได้" and why, once, after the
    // lines so far.
    void failed(const QString& why);
    bool isEmpty() const { return text_.isEmpty(); }
    // Every line so far, each ended by CRLF.
    const QString& text() const { return text_; }

    // Puts every line so far in place, whole, as this workstation's log, or
    // at path when one is given (without the folder's copy). False when the
    // log could not be written (TransferLog::close).
    bool publish(const QString& path = QString()) const;

private:
    QString text_;  // lines, each ended by CRLF
    bool failed_ = false;
};

}  // namespace vx
