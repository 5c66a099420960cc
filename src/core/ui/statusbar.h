#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace vx {

// The four panels of the main window's status bar (1 service year, 2 message,
// 3 user, 4 date). The texts are kept here so that they can be read without a
// main window; the main window attaches a sink that paints them.
namespace StatusPanels {
QString text(int panel);
// Every text panel 2 has shown since the last clearHistory(), oldest first.
QStringList messageHistory();
void clearHistory();
void attach(std::function<void(int panel, const QString& text)> sink);
void set(int panel, const QString& text);
}  // namespace StatusPanels

void ShowStatusMessage(const QString& text);
void SetStatusPanel(const QString& name, const QVariant& value);

}  // namespace vx
