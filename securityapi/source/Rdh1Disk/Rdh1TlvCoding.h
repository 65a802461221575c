#pragma once

#include "CardCommon/TlvElement.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

// The element coding of RDH-1 key files: a one-byte tag, a two-byte
// big-endian length and the value, so no value can hold more than 65535
// bytes.
inline constexpr uint32_t kRdh1TlvHeaderLength = 3;
inline constexpr uint32_t kRdh1MaxValueLength = 0xFFFF;

inline constexpr unsigned char kRdh1FileTag = 0xF1;
inline constexpr unsigned char kRdh1FileVersionTag = 0xF2;
inline constexpr unsigned char kRdh1UserKeyRingTag = 0xF3;
inline constexpr unsigned char kRdh1BankConnectionTag = 0xF4;
inline constexpr unsigned char kRdh1BankKeyTag = 0xF5;
inline constexpr unsigned char kRdh1TimestampTag = 0xF6;
inline constexpr unsigned char kRdh1MacTag = 0xF7;

// Every element with this tag, in the order in which they stand; elements
// of other tags are stepped over without being copied, and one to three
// bytes after the last whole element are ignored. A found element with an
// empty value raises ParameterException 55, one whose value runs past the
// end of the data 54.
TlvElementList findRdh1TlvElements(const ByteArray& data, unsigned char tag);

// Puts the length and then the tag in front of the value, in place.
// ParameterException 531 for a value of more than 65535 bytes, which the
// length field cannot hold; the value is then left unchanged.
void addRdh1TlvHeader(ByteArray& data, unsigned char tag);

// Whether an element's tag is exactly the one byte `tag`.
bool hasRdh1Tag(const TlvElement& element, unsigned char tag);

} // namespace SecurityApi
