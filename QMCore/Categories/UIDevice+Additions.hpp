#pragma once
// What kind of device the application runs on and what it is called. Every
// answer comes from the current device, screen and system record.

#include <string>

namespace qmcore {

/// The current device's interface idiom is the tablet idiom.
bool isPad();
/// The current device's interface idiom is the phone idiom.
bool isPhone();
/// The main screen is at most 320 points wide.
bool isIphone5Size();
/// The hardware identifier the system reports, e.g. "iPhone10,3".
std::string machineModel();
/// The display name of machineModel() from the model table; empty for an identifier it does not hold.
std::string machineName();

}  // namespace qmcore
