/*
 * Builds the two texts of a failed system query; without a code, ErrorCode stays 0.
 */
#include "rtl/Exception.h"

namespace rtl {

EWin32Error::EWin32Error(int code, const std::string& systemText)
    : Exception("Win32 Error.  Code: " + std::to_string(code) + ".\n" + systemText), ErrorCode(code) {}

EWin32Error::EWin32Error() : Exception("A Win32 API function failed") {}

}  // namespace rtl
