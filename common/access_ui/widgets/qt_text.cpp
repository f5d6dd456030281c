/*
 * Converts between the programs' byte strings and QString by way of UTF-16, with the length passed
 * along explicitly so that neither function here searches for a terminator.
 */
#include "common/access_ui/widgets/qt_text.h"

#include "platform/console/wide_text.h"

namespace access_ui {

QString ToQt(const std::string& ansi) {
  std::u16string wide = qvnx::console::AnsiToWide(ansi);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string FromQt(const QString& text) {
  return qvnx::console::WideToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                       static_cast<size_t>(text.size())));
}

}  // namespace access_ui
