/*
 * Maps PIN request codes to trace names. The views point to string literals and stay valid for the
 * whole run; callers must expect an empty one, as for CurrentPin.
 */
#include "Common/Values/MediaCodes.h"

namespace SecurityApi::PinRequest {

std::string_view traceName(int32_t request)
{
    switch (request) {
    case NewPin:
        return "sec_verify_pin_";
    case SignaturePin:
        return "sec_enter_digital_pin_";
    case NewSignaturePin:
        return "sec_verify_digital_pin_";
    case InitialPin:
        return "sec_enter_inipin_";
    case Puk:
        return "sec_enter_puk_";
    case SignaturePuk:
        return "sec_enter_digital_puk_";
    default:
        return {};
    }
}

} // namespace SecurityApi::PinRequest
