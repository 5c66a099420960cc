#pragma once

// The header each edition presets in a per-patient window (visits and
// admissions alike): its hospitals, the boxes open to typing, the first focus.

#include "admin/testyear.h"
#include "core/forms/recordwindow.h"
#include "core/state/sharedstate.h"
#include "core/ui/windowhelpers.h"
#include "outpatient/visityear.h"
#include "support/entrytyping.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace visittest {

inline void addHeaderPresetRows() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("network");
    QTest::addColumn<bool>("networkOpen");
    QTest::addColumn<QString>("focus");
    QTest::newRow("main") << vx::kEditionMain << kMain << "" << true << "editNetworkHospitalCode";
    QTest::newRow("network") << vx::kEditionNetwork << kMain << kSub << false << "editCardNo";
    QTest::newRow("agency") << vx::kEditionAgency << ""
                            << "" << false << "editBirthDate";
}

// The row's presets; the card and patientBoxes are open everywhere but at
// the agency, which has no Delete.
inline void checkHeaderPresets(vx::RecordWindow* w, const QStringList& patientBoxes) {
    QFETCH(QString, edition);
    QFETCH(QString, main);
    QFETCH(QString, network);
    QFETCH(bool, networkOpen);
    QFETCH(QString, focus);
    using vxtest::findBox;
    QCOMPARE(findBox(w, "editMainHospitalCode")->text(), main);
    QCOMPARE(findBox(w, "editNetworkHospitalCode")->text(), network);
    QVERIFY(!findBox(w, "editMainHospitalCode")->isEnabled());
    QCOMPARE(findBox(w, "editNetworkHospitalCode")->isEnabled(), networkOpen);
    for (const QString& name : QStringList{"editCardNo"} + patientBoxes)
        QCOMPARE(findBox(w, name)->isEnabled(), edition != vx::kEditionAgency);
    QCOMPARE(vx::ToolbarButton(w->toolbarMenu(), 3)->isVisible(), edition != vx::kEditionAgency);
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
}

// The main hospital types the network hospital of every record: a known one
// is named, an unknown one cleared.
inline void checkNetworkHospitalTyped(vx::RecordWindow* w) {
    vxtest::typeAndLeave(w, "editNetworkHospitalCode", "110000002s");
    QCOMPARE(vxtest::shownText(w, "editNetworkHospitalName"), QString("รพ.ลูกข่าย"));
    QCOMPARE(vxtest::shownText(w, "editHospitalType"), QString("SUB"));
    vxtest::typeAndLeave(w, "editNetworkHospitalCode", "999");
    QCOMPARE(vxtest::findBox(w, "editNetworkHospitalCode")->text(), QString());
    QCOMPARE(vxtest::shownText(w, "editHospitalType"), QString());
}

}  // namespace visittest
