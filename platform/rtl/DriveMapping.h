#pragma once
// Maps the original's drive paths onto POSIX paths and POSIX errors onto the original's error
// codes. Drive C: is the folder named by the environment variable PAGEROL_DRIVE_C, or / when it is
// unset or empty; "\" becomes "/". Other drive letters are not mapped (code 3). A path without a
// drive is taken as a POSIX path, with "\" as a separator too.
//
// Opening walks the path one folder at a time (openat with O_PATH|O_DIRECTORY), so a missing
// folder (3) is told apart from a missing file (2), and a folder the user may not search is 5. A
// component that does not exist as written is looked up case-insensitively (ASCII) in its folder;
// the exact name always wins, and among several case-insensitive matches the one that sorts first
// bytewise. The file itself is opened read-only and never created.

#include <string>

namespace rtl {

// The folder that stands for drive C:.
std::string DriveRoot();

// The POSIX path for a drive path, without any look-up: "C:\QEX\KVERT.TXT" becomes
// DriveRoot() + "/QEX/KVERT.TXT". Empty for a drive other than C:.
std::string MapDrivePath(const std::string& path);

// The step of the reader at which a system call failed; the same errno means different things
// at different steps (ENOENT is a missing folder while walking, a missing file at the open).
enum class IoStep { Folder, Open, Read, Close };

// The original's error code for errno err at step. See the table in DriveMapping.cpp.
int ErrorCodeFor(int err, IoStep step);

struct OpenResult {
  int fd = -1;         // open for reading, O_CLOEXEC, a regular file; -1 on failure
  int error = 0;       // the original's error code when fd is -1
  long long size = 0;  // the file's size when it was opened
};

// Opens path for reading through the system-call table of SysCalls.h. Takes no locks.
OpenResult OpenForReading(const std::string& path);

}  // namespace rtl
