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
// after a blank line, and puts the log in place; returns them for a message
// box: each section after a blank line, each line on its own, the first
// kLinesShownInBox lines in all, and for a longer list how many more there are
// and where the whole list is. Sections without lines are left out; no section
// gives empty text and leaves the log as it was.
QString LogAndListForBox(StepLog& log, const std::vector<ListSection>& sections);

}  // namespace vx
