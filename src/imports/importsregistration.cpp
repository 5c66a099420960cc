#include "imports/importsregistration.h"

#include "imports/hospitallist/hospitallistimport.h"
#include "imports/importjobs/importjobframe.h"
#include "imports/insuredpersons/insuredpersonimport.h"

namespace vx {

// The carry-over jobs ("FormImportChronicLastYear", "FormImportOtherLastYear",
// "FormImportOPFromOldData") and the chronic register update
// ("FormUpdateChronicPatient") are not registered yet: the dispatcher tells the
// user that they are not available.
void RegisterImportsWindows() {
    RegisterImportJobFrame();
    RegisterImportJob(QStringLiteral("FormImportPatient"), ImportInsuredPersons);
    RegisterImportJob(QStringLiteral("FormUpdateMainHospital"), ImportHospitalList);
}

}  // namespace vx
