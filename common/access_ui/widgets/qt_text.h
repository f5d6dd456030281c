#pragma once
// The programs' Windows-1252 texts in Qt widgets.

#include <QString>
#include <string>

namespace access_ui {

QString ToQt(const std::string& ansi);
std::string FromQt(const QString& text);

}  // namespace access_ui
