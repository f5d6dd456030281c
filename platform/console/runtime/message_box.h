#pragma once
// The styles of a message box (buttons and icon, or-ed) and the buttons a box gives back: the words of
// QvnxMessageBox (console_runtime.h) and of IConsole::MessageBox (mmc.h).

#include "platform/console/unknown.h"

inline constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4, MB_ICONERROR = 0x10,
                      MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr int IDABORT = 3, IDRETRY = 4, IDIGNORE = 5;
