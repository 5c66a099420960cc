#pragma once

#include "exchange/checks/steplog.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vx {

// Lines under a heading, as the merge tells the clerk of services.
struct ListSection {
    QString heading;
    QStringList lines;
};

// How many lines of a list a message box shows; the rest are counted.
inline constexpr int kLinesShownInBox = 20;

// Adds the sections whole to the merge's log after its earlier lines, each
// after a blank line; sections without lines are left out. False when none
// had a line: the log is as it was.
bool AddToLog(StepLog& log, const std::vector<ListSection>& sections);

// The sections for a message box: each section after a blank line, each line
// on its own, the first kLinesShownInBox lines in all, and for a longer list
// how many more there are and where the whole list is. Empty text when no
// section has a line.
QString ListForBox(const std::vector<ListSection>& sections);

// AddToLog, the log put in place when a section had a line, and ListForBox.
QString LogAndListForBox(StepLog& log, const std::vector<ListSection>& sections);

}  // namespace vx
