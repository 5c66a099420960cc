/*
 * Binds each worker key to the job that runs in the import frame. The frame is registered first,
 * then the other-platform modes and the fixed keys. Two old-data keys share PickOldDataFile. Each
 * reference table member gets a job that updates its own table. The chronic register update gets
 * callbacks that route its file choice and progress through ImportProgress.
 */
#include "imports/importsregistration.h"

#include "exchange/packages/chronicregisterpackage.h"
#include "imports/carryover/chroniccarryover.h"
#include "imports/carryover/referencecopy.h"
#include "imports/hospitallist/hospitallistimport.h"
#include "imports/importjobs/importjobframe.h"
#include "imports/insuredpersons/insuredpersonimport.h"
#include "imports/oldchronic/oldchronicimport.h"
#include "imports/otherplatform/otherplatformmodes.h"
#include "imports/referencetables/referencetableupdate.h"

namespace vx {

void RegisterImportsWindows() {
    RegisterImportJobFrame();
    RegisterOtherPlatformModes();
    RegisterImportJob(QStringLiteral("FormImportPatient"), ImportInsuredPersons);
    RegisterImportJob(QStringLiteral("FormUpdateMainHospital"), ImportHospitalList);
    RegisterImportJob(QStringLiteral("FormImportChronicLastYear"), ImportChronicLastYear);
    RegisterImportJob(QStringLiteral("FormImportOtherLastYear"), PickOldDataFile);
    RegisterImportJob(QStringLiteral("FormImportOPFromOldData"), PickOldDataFile);
    RegisterOldChronicImportMode();
    for (const ReferenceTableMember& member : ReferenceTableMembers())
        RegisterImportJob(member.formKey, [&member](ImportProgress& progress) {
            UpdateReferenceTable(member, progress);
        });
    RegisterImportJob(QStringLiteral("FormUpdateChronicPatient"), [](ImportProgress& progress) {
        // The three callbacks choose the file, show the window with a bar of 0 to 100 once input
        // is chosen, and report a percentage.
        UpdateChronicRegister({[&progress](const QString& title, const QString& filter) {
                                   return progress.chooseFile(title, filter);
                               },
                               [&progress] {
                                   progress.showWindow();
                                   progress.setMaximum(100);
                               },
                               [&progress](int percent) {
                                   // The bar's maximum is 100, so value and percent are the same
                                   // number: 42 paints a bar at 42 and the label "42 %" when the
                                   // 100 ms interval allows it. 100 or more goes through finish,
                                   // which paints at once.
                                   percent >= 100 ? progress.finish()
                                                  : progress.report(percent, percent);
                               }});
    });
}

}  // namespace vx
