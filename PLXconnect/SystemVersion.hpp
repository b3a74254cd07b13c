#pragma once
// Which generation of the platform's interfaces the running system offers.

namespace plxconnect {

/// Whether the system version (UIDevice's) is at least major.minor; a version
/// that does not start with a number counts as older.
bool isSystemVersionAtLeast(int major, int minor);

}  // namespace plxconnect
