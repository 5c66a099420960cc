/*
 * Keeps the four panel texts and the panel-2 message history in one function-local static, so they
 * can be set and read without a main window. StatusPanels::set is the only writer: it stores the
 * text, records messages, then forwards to the attached sink. SetStatusPanel maps names to panel
 * numbers and adds captions in the language LanguageFlag picks.
 */
#include "core/ui/statusbar.h"

#include "core/state/sharedstate.h"

#include <array>

namespace vx {

namespace {

struct Panels {
    // Slot 0 is unused, so panel numbers 1 to 4 index the array directly.
    std::array<QString, 5> texts;
    QStringList history;
    std::function<void(int, const QString&)> sink;
};

Panels& panels() {
    static Panels instance;
    return instance;
}

constexpr int kHistoryLimit = 200;

}  // namespace

namespace StatusPanels {

QString text(int panel) {
    return panel >= 1 && panel <= 4 ? panels().texts[static_cast<size_t>(panel)] : QString();
}

QStringList messageHistory() {
    return panels().history;
}
void clearHistory() {
    panels().history.clear();
}
void attach(std::function<void(int, const QString&)> sink) {
    panels().sink = std::move(sink);
}

void set(int panel, const QString& text) {
    if (panel < 1 || panel > 4) return;
    Panels& p = panels();
    p.texts[static_cast<size_t>(panel)] = text;
    if (panel == 2) {
        p.history.append(text);
        // Once a 201st message arrives the oldest is dropped, so at most 200 remain.
        if (p.history.size() > kHistoryLimit) p.history.removeFirst();
    }
    // With no sink attached, the text is only stored.
    if (p.sink) p.sink(panel, text);
}

}  // namespace StatusPanels

void ShowStatusMessage(const QString& text) {
    StatusPanels::set(2, text);
}

void SetStatusPanel(const QString& name, const QVariant& value) {
    const bool thai = state().LanguageFlag == 1;
    const QString text = value.toString();
    if (name == QLatin1String("Group"))
        StatusPanels::set(
            1,
            (thai ? QStringLiteral("ปีการใช้บริการ : ") : QStringLiteral("Service Year : ")) + text);
    else if (name == QLatin1String("Msg"))
        StatusPanels::set(2, text);
    else if (name == QLatin1String("User"))
        StatusPanels::set(3, (thai ? QStringLiteral("ผู้ใช้ : ") : QStringLiteral("User : ")) + text);
    else if (name == QLatin1String("Date"))
        StatusPanels::set(4, text);
}

}  // namespace vx
