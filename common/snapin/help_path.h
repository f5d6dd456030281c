#pragma once
// The help file of a snap-in library: the folder of the library's registered path (the default value
// of HKCR\CLSID\{snap-in class}\InprocServer32) followed by "/QuorvaneEX.chm". The folder is the part
// of the path before `file_name` ("/LIBQVNXRECIPMGMT.SO", given in upper case), found in an upper-case
// copy of the path after its first character; it is empty when the name is not found there or the key
// or value cannot be read.

#include <string>

#include "platform/com/guid.h"

namespace snapin {

std::string HelpFilePath(const CLSID& snapin_class, const char* file_name);

}  // namespace snapin
