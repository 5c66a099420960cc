#pragma once

class QLineEdit;

namespace vx {

// A click into the box selects its whole text, as Tab does on entering it, so
// that what the clerk types replaces the shown value (an amount's "0.00")
// instead of going in front of it. Once something was typed in the box, and
// for a drag that selects part of the text, a click places the cursor as usual.
void SelectWholeTextOnClickIn(QLineEdit* box);

}  // namespace vx
