#pragma once

#include "Dialog/Language.h"

#include <string>

namespace ZeroradaRudazazUdozar {

// Dates and amounts of the payment-file summaries in the user's language:
// German and French write them with dots, every other language in the
// English form.

// DDMMYY and DDMMYYYY as DD.MM.YYYY or YYYY/MM/DD; the six-digit form gains
// the century "20". Digits are not checked; any other length is returned as
// it is.
std::string formatSummaryDate(Language language, const std::string& date);
// An amount in cents: "1234567" is "12.345,67" or "12,345.67"; fewer than
// three digits are filled with leading zeros ("5" is "0,05", "" is "0,00").
std::string formatSummaryAmount(Language language, const std::string& cents);

} // namespace ZeroradaRudazazUdozar
