#include "admin/firsttime/firsttime.h"

// Stand-in until the first-time dialog is built: the year stays without its own
// hospital, and opening it takes the refusal path.
namespace vx {

void RunFirstTimeDialog() {}

}  // namespace vx
