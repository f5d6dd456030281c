#pragma once
// What the console's help box says for a help topic ("file.chm::page.htm", a help file's path, or ""):
// this console shows no compiled help files, so the box names the file and the topic and says plainly
// whether the file is installed.

#include <string>

namespace qvnx::console {

std::string HelpBoxText(const std::string& topic);

}  // namespace qvnx::console
