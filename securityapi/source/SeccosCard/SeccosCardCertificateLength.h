#pragma once

#include <cstdint>

namespace SecurityApi {

class SeccosCard;

// The length of the card holder's certificate of a key type (0 AUT, 3 KE,
// 6 DS) as its file's first four bytes give it: 30 82 and two length bytes,
// plus those four. CertificateNotFoundException when the length is 0 (82)
// or the file does not begin with 30 82 (79); ParameterException 287 for
// another key type.
int32_t getSeccosCertificateLength(SeccosCard* card, int32_t keyType);

} // namespace SecurityApi
