#pragma once

#include "Common/Objects/HeapObjectPtr.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

class BaseSecurityBox;
class IniLetter;

// The INI letter of the box's current public user signing key, with the
// box's bank code, user id and security method; shared by the HBCI boxes
// (IniLetter::KindHbci) and the EBICS boxes (IniLetter::KindEbics).
SecurityApi::HeapObjectPtr<IniLetter> makeIniLetterOfBox(BaseSecurityBox& box, int32_t kind);

} // namespace ZeroradaRudazazUdozar
