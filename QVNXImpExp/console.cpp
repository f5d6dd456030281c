#include "QVNXImpExp/console.h"

#include "common/errors/error_text.h"

void ImpExpConsole::Print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

void ImpExpConsole::PrintError(const std::string& text) {
  Print("ERROR: " + text + "\n");
  failed_ = true;
}

void ImpExpConsole::PrintDirectoryError(uint32_t code, const std::string& text, const std::string& advice) {
  // The report ends its own line, so that the next report or line does not run on after it.
  Print(ComposeDirectoryError(code, text, advice.empty() ? nullptr : advice.c_str()) + "\n");
  failed_ = true;
}
