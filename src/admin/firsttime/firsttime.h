#pragma once

namespace vx {

// The first-time choice of this hospital (frmFirstTime), shown modally when an
// opened year has no own hospital row. Sets state().HospitalIsSet when a
// hospital was chosen and saved.
void RunFirstTimeDialog();

}  // namespace vx
