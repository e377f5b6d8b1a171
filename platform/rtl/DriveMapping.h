#pragma once
// Maps the original's drive paths onto POSIX paths. Drive C: is the folder named by the
// environment variable PAGEROL_DRIVE_C, or / when it is unset; "\" becomes "/". A path component
// that does not exist as written is looked up case-insensitively in its folder.

#include <string>

namespace rtl {

// The POSIX path for a drive path such as "C:\QEX\KVERT.TXT", without any look-up.
std::string DriveRoot();

}  // namespace rtl
