#pragma once

#include "Common/Values/ByteArray.h"

#include <array>
#include <cstdint>
#include <string_view>

// The constant texts and byte strings that the media, the security boxes and
// the signature code share. Everything here is compile-time data: nothing is
// constructed at start-up and nothing can be changed, so no initialisation
// or destruction order between translation units can bite.
namespace SecurityApi::Constants {

template <size_t N> using Bytes = std::array<unsigned char, N>;

// A byte-string constant as a (non-sensitive) ByteArray.
template <size_t N> ByteArray toByteArray(const Bytes<N>& bytes)
{
    return ByteArray(bytes.data(), static_cast<uint32_t>(N));
}

// Prompts shown on card readers with a display for PIN and PUK entry. Each
// has a line break after its first part and ends with one blank.
inline constexpr std::string_view CardPinPrompt = "Bitte Karten-\nPIN eingeben ";
inline constexpr std::string_view SignaturePinPrompt = "Bitte Signatur-\nPIN eingeben ";
inline constexpr std::string_view TanPinPrompt = "Bitte TAN-PIN\neingeben ";
inline constexpr std::string_view CardPukPrompt = "Bitte Karten-\nPUK eingeben ";
inline constexpr std::string_view SignaturePukPrompt = "Bitte Signatur-\nPUK eingeben ";

// Certificate type of an X.509 certificate.
inline constexpr std::string_view X509CertificateType = "X.509-Zertifikat";
// User id of a bank entry that has no user.
inline constexpr std::string_view EmptyUserId = "{EmptyUser}";
// The empty default text of the RDH-2 and RDH-10 media and the SECCOS
// public-key store.
inline constexpr std::string_view EmptyText = "";

// DER DigestInfo headers that PKCS#1 v1.5 signatures put before the hash.
inline constexpr Bytes<15> Sha1DigestInfoPrefix = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                                   0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};
inline constexpr Bytes<19> Sha256DigestInfoPrefix = {0x30, 0x31, 0x30, 0x0D, 0x06, 0x09, 0x60,
                                                     0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02,
                                                     0x01, 0x05, 0x00, 0x04, 0x20};

// Record tags of the RDH-2 and RDH-10 key-file formats (both formats use the
// same tags).
namespace RdhRecordTag {
inline constexpr Bytes<2> VN = {'V', 'N'};
inline constexpr Bytes<2> KV = {'K', 'V'};
inline constexpr Bytes<2> KD = {'K', 'D'};
inline constexpr Bytes<2> SE = {'S', 'E'};
inline constexpr Bytes<2> D653 = {0xD6, 0x53};
inline constexpr Bytes<2> RD = {'R', 'D'};
inline constexpr Bytes<2> DM = {'D', 'M'};
} // namespace RdhRecordTag

// Application identifiers of the SECCOS card medium.
inline constexpr Bytes<9> SeccosNotepadAid = {0xD2, 0x76, 0x00, 0x00, 0x25,
                                              0x4E, 0x50, 0x01, 0x00}; // ..."NP"
inline constexpr Bytes<9> SeccosBankingAid = {0xD2, 0x76, 0x00, 0x00, 0x25,
                                              0x48, 0x42, 0x02, 0x00}; // ..."HB"
inline constexpr Bytes<6> SeccosSignatureAid = {0xD2, 0x76, 0x00, 0x00, 0x66, 0x01};
inline constexpr Bytes<9> SeccosTanAid = {0xD2, 0x76, 0x00, 0x00, 0x25,
                                          0x54, 0x44, 0x01, 0x00}; // ..."TD"

// A card file of the SECCOS card and its two-byte file identifier.
struct CardFileConstant {
    std::string_view name;
    Bytes<2> identifier;
};

namespace CardFile {
inline constexpr CardFileConstant EF_C_X509_CH_AUT = {"EF_C_X509_CH_AUT", {0xC5, 0x00}};
inline constexpr CardFileConstant EF_C_X509_CH_KE = {"EF_C_X509_CH_KE", {0xC2, 0x00}};
inline constexpr CardFileConstant EF_C_X509_CH_DS = {"EF_C_X509_CH_DS", {0xC0, 0x00}};
inline constexpr CardFileConstant EF_PK_CH_AUT = {"EF_PK_CH_AUT", {0x0E, 0x02}};
inline constexpr CardFileConstant EF_PK_CH_DS = {"EF_PK_CH_DS", {0x0E, 0x04}};
inline constexpr CardFileConstant EF_PK_CH_KE = {"EF_PK_CH_KE", {0x0E, 0x03}};
inline constexpr CardFileConstant DF_SIG__EF_KEYD = {"DF_SIG__EF_KEYD", {0x00, 0x13}};
inline constexpr CardFileConstant MF__EF_PWDSTATE = {"MF__EF_PWDSTATE", {0x00, 0x37}};
inline constexpr CardFileConstant MF__EF_ID = {"MF__EF_ID", {0x00, 0x03}};
inline constexpr CardFileConstant MF__EF_FBZ = {"MF__EF_FBZ", {0x00, 0x16}};
inline constexpr CardFileConstant DF_SIG__EF_FBZ = {"DF_SIG__EF_FBZ", {0x00, 0x16}};
inline constexpr CardFileConstant DF_TAN__EF_FBZ = {"DF_TAN__EF_FBZ", {0x00, 0x16}};
inline constexpr CardFileConstant MF__EF_RCD = {"MF__EF_RCD", {0x00, 0x35}};
inline constexpr CardFileConstant DF_SIG__EF_RCD = {"DF_SIG__EF_RCD", {0x00, 0x35}};
inline constexpr CardFileConstant MF__EF_PWDD = {"MF__EF_PWDD", {0x00, 0x15}};

// Card file names without an identifier constant.
inline constexpr std::string_view DF_NOTEPAD_EF_NP = "DF_NOTEPAD_EF_NP";   // SECCOS notepad
inline constexpr std::string_view MF_EF_GDO = "MF_EF_GDO";                 // BDB card
inline constexpr std::string_view EF_KEY_LOG = "EF_KEY_LOG";               // BDB card
inline constexpr std::string_view EF_KD_ID = "EF_KD_ID";                   // BDB card
inline constexpr std::string_view DF_BANKING_IPF = "DF_BANKING_IPF";       // BDB card
inline constexpr std::string_view DF_BANKING_EF_BNK = "DF_BANKING_EF_BNK"; // BDB card
} // namespace CardFile

// Further byte strings of the SECCOS card medium.
namespace Seccos {
inline constexpr Bytes<3> Value131320 = {0x13, 0x13, 0x20};
inline constexpr Bytes<3> Value132330 = {0x13, 0x23, 0x30};
inline constexpr Bytes<3> Value133330 = {0x13, 0x33, 0x30};
inline constexpr Bytes<3> Value235330 = {0x23, 0x53, 0x30};
inline constexpr Bytes<2> Value2313 = {0x23, 0x13};
inline constexpr Bytes<2> Value1410 = {0x14, 0x10};
inline constexpr Bytes<2> Value1420 = {0x14, 0x20};
inline constexpr Bytes<2> Value1430 = {0x14, 0x30};
inline constexpr Bytes<2> Value1130 = {0x11, 0x30};
// Texts of the SECCOS bank manager and the notepad records.
inline constexpr std::string_view Text001 = "001";
inline constexpr std::string_view Text002 = "002";
} // namespace Seccos

// Byte strings of the RDH-1 key file.
namespace Rdh1 {
inline constexpr Bytes<2> Value001A = {0x00, 0x1A};
inline constexpr Bytes<2> Value0019 = {0x00, 0x19};
inline constexpr Bytes<2> Value0181 = {0x01, 0x81};
} // namespace Rdh1

} // namespace SecurityApi::Constants
