#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace vx {

class RecordWindow;

// Binds box to fieldId with the standard enter and leave handling of keyword:
// entering runs just before the enter handling (to note which row is being
// typed, say), left just after the leave handling, once the value is formatted.
void BindKeywordBox(RecordWindow* window, QWidget* box, int fieldId, const QString& keyword,
                    std::function<void()> left = {}, std::function<void()> entering = {});

}  // namespace vx
