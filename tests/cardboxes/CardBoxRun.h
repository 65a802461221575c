#pragma once

#include "support/SeccosCardImage.h"
#include "support/SettingsSandbox.h"

#include "Core/Logger.h"
#include "Core/Registry.h"
#include "Core/RegistryHolder.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "SecurityBox/CardSecurityBoxFactoryHBCI.h"
#include "SecurityBox/CidChecker.h"
#include "SecurityBox/SignatureKind.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The HBCI chip-card box of one run as the card-box suites drive it over
// the card front end, with the SECCOS images they insert.
namespace CardBoxTest {

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace Image = ZsTest::SeccosImage;

inline const std::string kProduct(RegistryHolder::ProductKey);

inline std::shared_ptr<CardSim::SimulatedCard> card(uint8_t generation, bool certificates = true,
                                                    bool dfTan = true)
{
    Image::Options options;
    options.generation = generation;
    options.certificates = certificates;
    options.dfTan = dfTan;
    return Image::make(options);
}

inline std::string hexOf(const CardSim::Bytes& bytes)
{
    return ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size())).toHexString();
}

struct BoxOptions {
    std::string cid;
    std::string cidPattern;
    int32_t minimalClass = 0;
    std::string cardTypes;
    std::string method;
    bool shared = false;
    // The run's logger; none: a plain one.
    HeapObjectPtr<Logger> logger;
};

// One run's HBCI chip-card box, its settings and its trace.
struct BoxRun {
    explicit BoxRun(const BoxOptions& options = {})
    {
        if (options.logger != nullptr) {
            logger = options.logger;
        }
        box = CardSecurityBoxFactoryHBCI().createSecurityBox(
            options.method.empty()
                ? std::nullopt
                : Optional<SecurityMethod>(SecurityMethod::parseHbci(options.method)),
            SignatureKindAuthentication, 0,
            makeHeapObject<CidChecker>(options.cid, options.cidPattern),
            makeHeapObject<InputParameters>(), nullptr, logger, options.cardTypes,
            options.minimalClass, 2, 0);
        box->setCardReaderShared(options.shared);
    }
    ~BoxRun()
    {
        box.release();
        // No run traces a PIN, in text or in a command's hex, nor bytes 3
        // to 8 of the medium id, which make the automatic TAN PIN.
        const Image::Options card;
        const std::string text = trace();
        for (const std::string& secret :
             {card.cardPin, hexOf(CardSim::Bytes(card.cardPin.begin(), card.cardPin.end())),
              card.signaturePin, Image::autoTanPin(card)}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << secret;
        }
    }

    std::string trace() const { return logger->getTraceText(); }
    static std::string lastReader()
    {
        return readRegistryString(Platform::SettingsHive::CurrentUser, kProduct, "LastCardReader",
                                  "<unset>");
    }
    static void remember(const std::string& name)
    {
        writeRegistryString(Platform::SettingsHive::CurrentUser, kProduct, "LastCardReader", name);
    }

    ZsTest::SettingsSandbox settings;
    HeapObjectPtr<Logger> logger = makeHeapObject<Logger>();
    HeapObjectPtr<BaseSecurityBox> box;
};

} // namespace CardBoxTest
