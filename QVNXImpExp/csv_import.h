#pragma once
// The "-I" command: reads a DeviceListCsv file and, line by line, creates, updates or deletes device
// contacts (common/devimport), with the access lists of the providers in the Services.dat of the
// connector server `serverName`. Each failure is printed and the next line goes on.

#include <string>

#include "QVNXImpExp/console.h"

// False when anything was reported (the file could not be opened, Services.dat could not be read, a
// line failed).
bool ImportDevicesFromCsv(const std::string& addressType, const std::string& file, const std::string& serverName,
                          ImpExpConsole& console);
