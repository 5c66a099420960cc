/*
 * Turns the merge's lists of services into lines of its log and into message-box text. The log
 * gets every section whole, while the box stops after kLinesShownInBox lines and counts the rest.
 * LogAndListForBox puts the log in place only when a section added something.
 */
#include "exchange/merge/loggedlist.h"

#include "core/state/sharedstate.h"
#include "exchange/checks/transferlog.h"

namespace vx {

namespace {

// The tail for a cut list, in Thai when LanguageFlag is 1 and in English otherwise.
QString moreInLog(qsizetype more) {
    return state().LanguageFlag == 1
               ? QStringLiteral("\nและอีก %1 รายการ รายการทั้งหมดอยู่ที่ '").arg(more) +
                     TransferLog::namedInMessage()
               : QStringLiteral("\nand %1 more; the whole list is in '").arg(more) +
                     TransferLog::namedInMessage();
}

}  // namespace

bool AddToLog(StepLog& log, const std::vector<ListSection>& sections) {
    bool added = false;
    for (const ListSection& section : sections) {
        if (section.lines.isEmpty()) continue;
        // A blank line only between sections, so a log that was empty starts with a heading.
        if (!log.isEmpty()) log.line();
        log.line(section.heading);
        for (const QString& line : section.lines) log.line(line);
        added = true;
    }
    return added;
}

QString LogAndListForBox(StepLog& log, const std::vector<ListSection>& sections) {
    if (AddToLog(log, sections)) log.publish();
    return ListForBox(sections);
}

QString ListForBox(const std::vector<ListSection>& sections) {
    qsizetype total = 0;
    for (const ListSection& section : sections) total += section.lines.size();
    QString text;
    qsizetype shown = 0;
    for (const ListSection& section : sections) {
        // Once the cap is reached, later sections are skipped, headings included.
        if (section.lines.isEmpty() || shown == kLinesShownInBox) continue;
        text += QStringLiteral("\n\n") + section.heading;
        for (const QString& line : section.lines) {
            if (shown == kLinesShownInBox) break;
            text += QLatin1Char('\n') + line;
            ++shown;
        }
    }
    // Sections of 15 and 10 lines show all 15, then the second heading with 5 lines; shown is 20
    // of 25, so the tail says 5 more.
    if (shown < total) text += moreInLog(total - shown);
    return text;
}

}  // namespace vx
