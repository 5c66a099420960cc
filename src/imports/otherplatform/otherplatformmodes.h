#pragma once

namespace vx {

// The imports of records from other hospital software, as modes of the exchange
// window: chronic registrations, chronic services, inpatient stays, outpatient
// visits.
void RegisterOtherPlatformModes();

}  // namespace vx
