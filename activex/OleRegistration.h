#pragma once

#include "ActiveXDeliverable.h"

#include <string>

// Self-registration of a control library, per user under
// "Software\Classes" (the machine's settings are only read).
namespace ZeroradaRudazazUdozar::OleRegistration {

inline constexpr uint32_t kControlMiscStatus = 0x20191;

// The control class: type name, in-process server with apartment threading,
// ProgID (which then names this class, whoever held it before), tool-box
// bitmap 1, misc status, type library 1.0.
bool registerControl(const ActiveXDeliverable& deliverable, const std::u16string& libraryPath);
// Removes the class; its ProgID only while it still names this class.
bool unregisterControl(const ActiveXDeliverable& deliverable);
bool registerPropertyPage(const ActiveXDeliverable& deliverable, const std::u16string& libraryPath);
bool unregisterPropertyPage(const ActiveXDeliverable& deliverable);
// The type library's records: the library, version 1.0, and its two
// dispatch interfaces.
bool registerTypeLibrary(const ActiveXDeliverable& deliverable, const std::u16string& libraryPath);
bool unregisterTypeLibrary(const ActiveXDeliverable& deliverable);

} // namespace ZeroradaRudazazUdozar::OleRegistration
