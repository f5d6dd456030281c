#pragma once
// Control ids of the device page (dialog template 127), by which the page logic, its widget and the
// tests address the controls.

#include <array>

namespace devicepage::ids {

inline constexpr int kTemplate = 127;
inline constexpr int kService = 1139;
inline constexpr int kAlphanumeric = 1028;
inline constexpr int kNumeric = 1029;
inline constexpr int kTwoWay = 1148;
inline constexpr int kAccessList = 1153;
inline constexpr int kUp = 1055;
inline constexpr int kDown = 1056;
inline constexpr int kAdd = 1025;
inline constexpr int kDelete = 1030;
inline constexpr int kDifferentPins = 1000;
inline constexpr int kEncryptPins = 1145;
inline constexpr int kRedirect = 1146;
inline constexpr int kOverrideFormat = 1034;
inline constexpr int kFrom = 1036;
inline constexpr int kSubject = 1037;
inline constexpr int kBody = 1038;
inline constexpr int kSendCounter = 1044;
inline constexpr int kCounter = 1104;
inline constexpr int kReminderSender = 1008;
inline constexpr int kOutOfOffice = 1006;
inline constexpr int kWeekdays = 1035;
inline constexpr int kWeekends = 1088;

// The PIN rows in protocol order TAP/DTMF, SNPP, WCTP, SMPP, SMTP.
inline constexpr std::array<int, 5> kRowLabels = {1001, 1002, 1003, 1004, 1005};
inline constexpr std::array<int, 5> kPins = {1020, 1021, 1022, 1027, 1031};
inline constexpr std::array<int, 5> kRedirectPins = {1023, 1024, 1026, 1032, 1033};

}  // namespace devicepage::ids
