/*
 * Turns the argument strings into an InstallOptions and writes the usage text. Parsing is one pass
 * from left to right: a flag sets its bool at once, while an option with a value is mapped to the
 * string it fills and takes the next argument. The answer list and the password file are handled
 * after that pass, so when either option is repeated the last one counts and only that file is
 * opened.
 */
#include "GwInstall/installer/install_options.h"

#include <cstdlib>
#include <fstream>

namespace gwinstall {

namespace {

// Empty items are dropped: "yes,,no," gives yes and no, and an empty text gives no items. Blanks
// are kept, so "yes, no" gives "yes" and " no".
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    // The last item has no comma after it. Taking the end of the text instead also moves start
    // past it, which ends the loop.
    if (comma == std::string::npos) comma = text.size();
    if (comma > start) items.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return items;
}

// A variable that is set but empty counts as not set.
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') return true;
  }
  return false;
}

}  // namespace

std::string InstallUsage() {
  InstallChoices defaults;
  CompleteChoices(defaults);
  return "usage: gwinstall [--headless] [--organization NAME] [--admin-group NAME] [--routing-group NAME]\n"
         "                 [--address-type TYPE] [--server NAME] [--program-directory DIR] [--account NAME]\n"
         "                 [--password-file FILE] [--gateway-program FILE] [--templates DIR] [--answers LIST]\n"
         "       gwinstall --uninstall [--headless] [--answers LIST]\n"
         "       gwinstall --restore FILE   (puts back the connector a failed install saved in FILE)\n"
         "defaults:\n"
         "  --organization, --admin-group, --routing-group  the directory's only one\n"
         "  --address-type       PAGE on a first install; a reinstall keeps the installed connector's type\n"
         "  --server             " + defaults.server +
         " (this machine's LocalServerName, HKLM\\SOFTWARE\\Quorvane\\Shares; no other name is accepted)\n"
         "  --program-directory  " + defaults.program_directory + " (must lie below $QVNX_ROOT)\n"
         "  --account            " + defaults.account + " (the service runs as root)\n"
         "  --gateway-program    " + defaults.gateway_program + "\n"
         "  --answers            none: every question is answered No, Abort or OK\n";
}

// When this returns false, `out` keeps what was parsed up to the error.
bool ParseInstallOptions(const std::vector<std::string>& args, InstallOptions& out, std::string& error) {
  InstallChoices& c = out.choices;
  std::string password_file;
  const std::pair<const char*, std::string*> valued[] = {
      {"--organization", &c.organization}, {"--admin-group", &c.admin_group},
      {"--routing-group", &c.routing_group}, {"--address-type", &c.address_type},
      {"--server", &c.server}, {"--program-directory", &c.program_directory},
      {"--account", &c.account}, {"--password-file", &password_file},
      {"--gateway-program", &c.gateway_program}, {"--templates", &c.template_source},
  };
  std::string answers;
  // Set before the loop, so that --headless can only turn the windows off; no option turns them
  // on.
  out.headless = !HasDisplay();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--headless") { out.headless = true; continue; }
    if (a == "--uninstall") { out.uninstall = true; continue; }
    if (a == "--help" || a == "-h") { out.help = true; continue; }
    std::string* target = a == "--answers" ? &answers : a == "--restore" ? &out.restore : nullptr;
    for (const auto& [name, member] : valued) {
      if (a == name) target = member;
    }
    if (target == nullptr) {
      error = "unknown option " + a;
      return false;
    }
    // The next argument is taken as it stands, even if it looks like an option: "--server
    // --headless" names the server "--headless".
    if (i + 1 >= args.size()) {
      error = "the option " + a + " needs a value";
      return false;
    }
    *target = args[++i];
  }
  out.answers = SplitList(answers);
  if (!password_file.empty()) {
    std::ifstream in(password_file);
    // An empty file fails here like a missing one, but an empty first line is accepted as an empty
    // password.
    if (!in || !std::getline(in, c.password)) {
      error = "the password file " + password_file + " cannot be read";
      return false;
    }
  }
  return true;
}

}  // namespace gwinstall
