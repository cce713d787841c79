#pragma once

namespace display
{

// Lets assistive technology meet the gauge as a dial (its caption as name, its reading in volts
// as value) and the seven-segment indicator as text holding the digits it shows. Called by the
// widgets themselves; installs once per process.
void InstallDisplayAccessibility();

} // namespace display
