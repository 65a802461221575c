#pragma once

#include <cstdint>
#include <string_view>

// The codes that pass between a medium and whoever started it through the
// CallBackContainer.
namespace SecurityApi {

// Status codes a medium or card reader reports through the status callback.
// The security boxes turn some of them into dialog states and ignore the
// others. 3800016 to 3800019 are not used.
namespace MediaStatus {
inline constexpr int32_t PinEntryAtReader = 3800002; // before every keypad PIN entry
inline constexpr int32_t InitialPinReplacedAtReader = 3800003;
inline constexpr int32_t VerifyBegin = 3800004; // Media::verify starts
inline constexpr int32_t VerifyEnd = 3800005;   // Media::verify succeeded
inline constexpr int32_t KeyGenerationBegin = 3800006;
inline constexpr int32_t KeyGenerationEnd = 3800007; // also after a failure
inline constexpr int32_t SignaturePinVerifyBegin = 3800008;
inline constexpr int32_t SignaturePinVerifyEnd = 3800009;
inline constexpr int32_t ReaderConfirmationBegin = 3800010;
inline constexpr int32_t ReaderConfirmationEnd = 3800011;
inline constexpr int32_t TanPinVerifyBegin = 3800012;
inline constexpr int32_t TanPinVerifyEnd = 3800013;
inline constexpr int32_t CardPinInitial = 3800014;
inline constexpr int32_t SignaturePinInitial = 3800015;
inline constexpr int32_t ReaderPinChangeCurrentPin = 3800020;
inline constexpr int32_t ReaderPinChangeNewPin = 3800021;
inline constexpr int32_t ReaderPinChangeRepeatPin = 3800022;
inline constexpr int32_t ReaderPinChangeEnd = 3800023; // successful or not
} // namespace MediaStatus

// Request codes of the PIN callback and the medium callback. A medium whose
// PIN is typed on the reader's keypad passes the PIN request code to the
// medium callback instead, so that the host can prompt for it.
namespace PinRequest {
inline constexpr int32_t CurrentPin = 0; // card PIN or key-file password
inline constexpr int32_t CurrentPinAgain = 1;
inline constexpr int32_t NewPinsDiffer = 2; // medium callback only
inline constexpr int32_t NewPin = 3;
inline constexpr int32_t SignaturePin = 4;
inline constexpr int32_t SignaturePinAgain = 5;
inline constexpr int32_t NewSignaturePin = 6;
inline constexpr int32_t InitialPin = 7;
inline constexpr int32_t InsertCard = 9;          // medium callback only
inline constexpr int32_t MediumStillMissing = 10; // medium callback only
inline constexpr int32_t PasswordWithoutLengthCheck = 11;
inline constexpr int32_t TanPin = 12;
inline constexpr int32_t TanPinAgain = 13;
inline constexpr int32_t Puk = 14;
inline constexpr int32_t SignaturePuk = 15;

// The name under which the security boxes trace a request ("sec_verify_pin_"
// for a new PIN, ...); empty for codes that have none.
std::string_view traceName(int32_t request);
} // namespace PinRequest

} // namespace SecurityApi
