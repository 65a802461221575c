#include "KeypadRig.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Values/BankingAccount.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"
#include "Common/Values/PublicKeyRSA.h"
#include "SeccosCard/SeccosBankManager.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SeccosKeyManager.h"
#include "SeccosCard/SeccosKeyStateManager.h"
#include "SeccosCard/SeccosPublicKeyStore.h"
#include "platform/ChildProcess.h"

#include "support/SeccosCardImage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

using namespace SecurityApi;

namespace {

namespace Image = ZsTest::SeccosImage;

// A SECCOS card's ATR from the card list of libchipcard, which knows a ZKA
// card by its ATR alone.
const CardSim::Bytes kListedAtr{0x3B, 0xB7, 0x94, 0x00, 0x81, 0x31, 0xFE, 0x65,
                                0x53, 0x50, 0x4B, 0x32, 0x33, 0x90, 0x00, 0xD1};
// A keypad types digits only.
constexpr const char* kCardPin = "13572468";

PublicKeyRSA bankSigningKey()
{
    ByteArray modulus(128, 0x5A);
    modulus.at(0) = 0xC3;
    return PublicKeyRSA(modulus, ByteArray::fromHex("010001"), 5, 2, "");
}

// The hash the entry holds for the key: RIPEMD-160 over the exponent
// left-padded to the modulus length, then the modulus.
ByteArray bankKeyHash(const PublicKeyRSA& key)
{
    ByteArray input(static_cast<uint32_t>(key.getModulus().size() - key.getExponent().size()),
                    0x00);
    input.append(key.getExponent());
    input.append(key.getModulus());
    return ripemd160(input);
}

// zkacard-tool's whole output (standard output and standard error) of one
// command.
std::string runZkaCardTool(const std::string& command)
{
    const std::string tool = Platform::findExecutable("zkacard-tool");
    if (tool.empty()) {
        ADD_FAILURE() << "zkacard-tool (Debian's libchipcard-tools) is not installed";
        return {};
    }
    const std::string errors =
        testing::TempDir() + "zkacard-tool-" + std::to_string(getpid()) + ".stderr";
    Platform::ChildProcess process({tool, command}, {errors});
    const auto status = process.wait(std::chrono::steady_clock::now() + std::chrono::seconds(60));
    std::string output(process.pending());
    if (FILE* file = std::fopen(errors.c_str(), "r")) {
        char buffer[4096];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            output.append(buffer, read);
        }
        std::fclose(file);
    }
    std::remove(errors.c_str());
    EXPECT_TRUE(status.isExitCode(0)) << status.describe() << "\n" << output;
    return output;
}

// The variables of the tool's dump of the notepad entries, by name (the
// first of each name), with the value as the tool writes it:
//   Var   : "bankCode"
//       Value : "37040044" (char)
std::map<std::string, std::string> shownValues(const std::string& output)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(output);
    std::string line;
    std::string name;
    while (std::getline(lines, line)) {
        const size_t start = line.find_first_not_of(' ');
        const std::string text = start == std::string::npos ? "" : line.substr(start);
        if (text.rfind("Var", 0) == 0) {
            const size_t open = text.find('"');
            const size_t close = text.rfind('"');
            name = open < close ? text.substr(open + 1, close - open - 1) : "";
        } else if (text.rfind("Value", 0) == 0 && !name.empty()) {
            const size_t colon = text.find(": ");
            values.emplace(name, colon == std::string::npos ? "" : text.substr(colon + 2));
            name.clear();
        }
    }
    return values;
}

} // namespace

// An entry our bank manager added, with the bank's signing key validated,
// reads in libchipcard's zkacard-tool through pcscd and the driver's keypad
// reader: the tool types the card PIN on the keypad of a fresh card.
TEST(ZkaCardTool, ShowsTheEntryOurBankManagerAdded)
{
    ZsTest::KeypadRig rig("direct");
    Image::Options options;
    options.atr = kListedAtr;
    options.cardPin = kCardPin;
    const auto card = Image::make(options);
    // The tool opens a ZKA card by reading its card number from EF_GD0
    // (2F02): tag 5A with the first ten bytes of the medium id.
    CardSim::Bytes iccsn{0x5A, 0x0A};
    const CardSim::Bytes id = Image::mediumId(options);
    iccsn.insert(iccsn.end(), id.begin(), id.begin() + 10);
    card->addTransparentFile(CardSim::SimulatedCard::kMasterFile, 0x2F02, 0x02, iccsn);
    card->addTransparentFile(Image::kDfSig, 0x1F00, 0x00, CardSim::Bytes(16, 0x00));
    rig.insert(card);
    const PublicKeyRSA bankKey = bankSigningKey();
    {
        auto medium =
            std::make_unique<SeccosCard>(rig.reader(), rig.host.container(), true, "card PIN",
                                         "signature PIN", "TAN PIN", "card PUK", "signature PUK");
        medium->start();
        rig.host.answerPin(kCardPin);
        medium->verify();
        SeccosBankManager banks(medium.get());
        BankingAccount account;
        account.setCountryCode("280");
        account.setBankCode("37040044");
        account.setBankName("Testbank");
        account.setUserId("ZKAUSER42");
        account.setCommunicationService(2);
        account.setCommunicationAddress("fints.example.de");
        banks.addBank(account);
        ASSERT_EQ(account.getBankReference(), 1);
        SeccosPublicKeyStore publicKeys(medium.get());
        SeccosKeyManager keys(medium.get());
        SeccosKeyStateManager states(medium.get(), &publicKeys, &banks, &keys);
        publicKeys.setKey(*keys.getVerifySignKey(account), bankKey);
        states.activateKey(*KeyIdentifier::create(KeyType::BankSignature, account));
    }
    // The tool connects on its own: our reader lets go of the card, whose
    // PIN state the reset on disconnecting clears.
    rig.reader()->ctExit();
    rig.scriptKeypad({kCardPin, "", 0});

    const std::string shown = runZkaCardTool("shownotepad");
    const std::map<std::string, std::string> values = shownValues(shown);
    ByteArray hash(12, 0x00); // a RIPEMD-160 hash stands padded to 32 bytes
    hash.append(bankKeyHash(bankKey));
    const std::map<std::string, std::string> expected = {
        {"version", "\"002\" (char)"},
        {"bankName", "\"Testbank\" (char)"},
        {"country", "\"280\" (char)"},
        {"bankCode", "\"37040044\" (char)"},
        {"keyNum", "\"005\" (char)"},
        {"keyVer", "\"002\" (char)"},
        {"hashAlgo", "02 (bin)"},
        {"keyHash", hash.toHexString() + " (bin)"},
        // User keys not active yet (01), bank key validated (04).
        {"keyStatus", "5 (int)"},
        {"commType", "2 (int)"},
        {"address", "\"fints.example.de\" (char)"},
        {"userId", "\"ZKAUSER42\" (char)"},
        {"signKeyNum", "\"007\" (char)"},
        {"signKeyVer", "\"001\" (char)"},
        {"cryptKeyNum", "\"007\" (char)"},
        {"cryptKeyVer", "\"001\" (char)"},
        {"authKeyNum", "\"007\" (char)"},
        {"authKeyVer", "\"001\" (char)"},
    };
    EXPECT_EQ(values, expected) << shown;
}
