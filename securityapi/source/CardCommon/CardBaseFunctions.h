#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <string_view>

// The command APDUs of the card and terminal commands this system sends. The
// builders hold no state and interpret no answers. Commands that carry a PIN,
// a PUK or a new PIN come back as sensitive byte arrays, wiped when freed.
// Short-form builders refuse more than 255 data bytes (ParameterException
// 50) rather than writing a wrapped Lc.
namespace SecurityApi::CardBaseFunctions {

constexpr uint32_t kHeaderLength = 5;
constexpr uint32_t kOffsetP1 = 2;
constexpr uint32_t kOffsetP2 = 3;
constexpr uint32_t kOffsetLc = 4;
constexpr uint32_t kOffsetData = 5;
constexpr uint32_t kOffsetExtendedLength = 5;

// Control reference templates of MANAGE SECURITY ENVIRONMENT.
constexpr unsigned char kTagConfidentialityTemplate = 0xB8;
constexpr unsigned char kTagDigitalSignatureTemplate = 0xB6;
constexpr unsigned char kTagHashTemplate = 0xAA;
constexpr unsigned char kTagAuthenticationTemplate = 0xA4;

// Terminal instructions for PIN entry on the reader's keypad.
constexpr unsigned char kInsPerformVerification = 0x18;
constexpr unsigned char kInsModifyVerificationData = 0x19;

// File selection and access.
ByteArray selectMfApdu();
ByteArray selectFileIdApdu(uint16_t fileId);
ByteArray selectEfApdu(const ByteArray& fid);
ByteArray selectApplicationApdu(const ByteArray& aid);
ByteArray readBinaryApdu(uint16_t offset, unsigned char le);
ByteArray readBinarySfiApdu(unsigned char sfi, unsigned char offset, unsigned char le);
ByteArray updateBinaryApdu(uint16_t offset, const ByteArray& data);
ByteArray updateBinarySfiApdu(unsigned char sfi, unsigned char offset, const ByteArray& data);
ByteArray readRecordApdu(unsigned char sfi, unsigned char record, unsigned char le);
ByteArray readRecordNumberApdu(unsigned char record, unsigned char le);
ByteArray updateRecordApdu(unsigned char sfi, unsigned char record, const ByteArray& data);
ByteArray updateRecordSfiApdu(unsigned char sfi, unsigned char record, const ByteArray& data);
ByteArray updateRecordCurrentApdu(unsigned char record, const ByteArray& data);
ByteArray readCardDataApdu();
ByteArray bankingFileCommandApdu(unsigned char value);

// PIN commands.
ByteArray verifyApdu(unsigned char reference, const ByteArray& data);
ByteArray verifyFormat2Apdu(unsigned char reference, std::string_view pin);
ByteArray changeReferenceDataApdu(unsigned char reference, const ByteArray& oldPin,
                                  const ByteArray& newPin);
ByteArray changeReferenceDataFormat2Apdu(unsigned char reference, std::string_view oldPin,
                                         std::string_view newPin);
ByteArray resetRetryCounterApdu(unsigned char reference, const ByteArray& puk,
                                const ByteArray& newPin);
ByteArray resetRetryCounterFormat2Apdu(unsigned char reference, std::string_view puk,
                                       std::string_view newPin);
// The ISO 9564-1 format-2 block of a PIN of at most 14 decimal digits.
ByteArray format2PinBlock(std::string_view pin);

// Security environment and security operations.
ByteArray mseSetEncipherKeyApdu(unsigned char key);
ByteArray mseSetVerifyKeyApdu(unsigned char key);
ByteArray mseSetSignKeyPairApdu(unsigned char privateKey, unsigned char publicKey);
ByteArray mseSetDecipherKeyPairApdu(unsigned char privateKey, unsigned char publicKey);
ByteArray mseSetDigitalSignatureApdu(unsigned char k1, unsigned char k2, unsigned char k3,
                                     const ByteArray& algorithm);
ByteArray mseSetAuthenticationApdu(unsigned char k1, unsigned char k2, unsigned char k3,
                                   const ByteArray& algorithm);
ByteArray mseSetDecipherApdu(unsigned char a, unsigned char b, const ByteArray& algorithm);
ByteArray mseSetHashApdu(const ByteArray& algorithm);
ByteArray psoHashApdu(const ByteArray& data);
ByteArray psoHashValueApdu(const ByteArray& hash);
ByteArray psoHashInitChainedApdu();
ByteArray psoComputeDigitalSignatureApdu();
ByteArray psoVerifyDigitalSignatureApdu(const ByteArray& data);
ByteArray psoEncipherApdu(const ByteArray& data);
ByteArray psoDecipherApdu(const ByteArray& data);
ByteArray psoDecipherPaddedApdu(const ByteArray& data);
ByteArray psoDecipherExtendedApdu(const ByteArray& data);
ByteArray generateKeyPairApdu(unsigned char key, unsigned char modulusBytes);

// Authentication, challenge and payment-application commands.
ByteArray getChallengeApdu();
ByteArray internalAuthenticateDesApdu(const ByteArray& data, unsigned char key);
ByteArray internalAuthenticateApdu(const ByteArray& data);
ByteArray internalAuthenticateLeApdu(const ByteArray& data);
ByteArray visualAckTemplateApdu(unsigned char count);
ByteArray visualAckApdu(unsigned char count, const ByteArray& data);
ByteArray getProcessingOptionsApdu();
ByteArray generateAcApdu(const ByteArray& data);
ByteArray generateAcExtendedApdu(const ByteArray& data);

// Terminal commands (class 20).
ByteArray resetCtApdu();
ByteArray resetCtAlternativeApdu();
ByteArray resetIcc1Apdu();
ByteArray resetIcc1AlternativeApdu();
ByteArray requestIcc1Apdu();
ByteArray getStatusFunctionalUnitsApdu();
ByteArray getStatusManufacturerApdu();
ByteArray getStatusIcc1Apdu();

} // namespace SecurityApi::CardBaseFunctions
