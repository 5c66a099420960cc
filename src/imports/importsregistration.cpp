#include "imports/importsregistration.h"

#include "imports/hospitallist/hospitallistimport.h"
#include "imports/importjobs/importjobframe.h"
#include "imports/insuredpersons/insuredpersonimport.h"
#include "imports/referencetables/referencetableupdate.h"

namespace vx {

// The carry-over jobs ("FormImportChronicLastYear", "FormImportOtherLastYear",
// "FormImportOPFromOldData") and the chronic register update
// ("FormUpdateChronicPatient") are not registered yet: the dispatcher tells the
// user that they are not available.
void RegisterImportsWindows() {
    RegisterImportJobFrame();
    RegisterImportJob(QStringLiteral("FormImportPatient"), ImportInsuredPersons);
    RegisterImportJob(QStringLiteral("FormUpdateMainHospital"), ImportHospitalList);
    for (const ReferenceTableMember& member : ReferenceTableMembers())
        RegisterImportJob(member.formKey, [&member](ImportProgress& progress) {
            UpdateReferenceTable(member, progress);
        });
}

}  // namespace vx
