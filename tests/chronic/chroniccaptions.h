#pragma once

// Whether a chronic window's captions are read in full, in every edition and
// in both languages.

#include "admin/testyear.h"
#include "chronicyear.h"
#include "support/captionfit.h"

#include <QTest>

#include <memory>

namespace chronictest {

// Rows of every edition, in Thai and in English.
inline void addEditionLanguageRows() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<int>("language");
    for (const QString& edition : {vx::kEditionMain, vx::kEditionNetwork, vx::kEditionAgency}) {
        QTest::addRow("%s thai", qPrintable(edition)) << edition << 1;
        QTest::addRow("%s english", qPrintable(edition)) << edition << 0;
    }
}

// Opens the window of key in the row's edition and language, in a year kept
// in year, and checks that none of its captions is cut.
template <typename Window>
void checkCaptionsReadInFull(std::unique_ptr<ChronicYear>& year, const QString& key) {
    QFETCH(QString, edition);
    QFETCH(int, language);
    year = std::make_unique<ChronicYear>(edition);
    vx::state().LanguageFlag = language;
    Window* window = admintest::openWindow<Window>(key);
    QVERIFY(window);
    const QStringList cut = vxtest::cutCaptions(window);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(" | ")));
}

}  // namespace chronictest
