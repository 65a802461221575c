#pragma once

#include "CardCommon/CardRetryPolicy.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Values/ByteArray.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SecoderApplication.h"

#include "secodersim/SecoderModel.h"
#include "support/ScriptedCallbacks.h"
#include "support/SeccosCardImage.h"
#include "support/SimulatedCardReader.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace ZsTest {

// An in-process reader whose Secoder commands can find the card gone, as a
// PC/SC reader's do once the card was pulled.
class LosingReader : public SimulatedCardReader {
public:
    using SimulatedCardReader::SimulatedCardReader;

    // Secoder commands that fail with InitMediaException from now on.
    int lostFor = 0;

    SecurityApi::CardResponse sendTerminalCommand(const SecurityApi::ByteArray& command,
                                                  const std::string& caller) override
    {
        if (lostFor > 0 && command.size() > 1 && command.at(0) == 0x20 &&
            (command.at(1) & 0xF0) == 0x70) {
            --lostFor;
            throw SecurityApi::InitMediaException("card gone", __LINE__, "test");
        }
        return SimulatedCardReader::sendTerminalCommand(command, caller);
    }
};

// A Secoder of twelve characters and two lines (or as given) with a SECCOS
// card in its slot, the started card medium (host PIN entry) and the
// Secoder application on both. The card's log starts empty.
struct SecoderApplicationRig {
    static SecoderSim::SecoderInfo twelveCharacters()
    {
        SecoderSim::SecoderInfo info = SecoderSim::SecoderInfo::secoder();
        info.properties = {{0x00, 0x0C, 0x02, 0x00, 0xF6}};
        return info;
    }

    explicit SecoderApplicationRig(SecoderSim::SecoderInfo info = twelveCharacters(),
                                   const SeccosImage::Options& options = {})
        : model(std::make_shared<SecoderSim::SecoderModel>(std::move(info))),
          reader(new LosingReader(slot, {}, host.container())), card(SeccosImage::make(options))
    {
        slot.insert(card);
        reader->attachSecoder(model);
        medium = std::make_unique<SecurityApi::SeccosCard>(reader, host.container(), true,
                                                           "card PIN", "signature PIN", "TAN PIN",
                                                           "card PUK", "signature PUK");
        medium->setRetryPolicy(SecurityApi::CardRetryPolicy(
            3, std::chrono::milliseconds(0), [this](std::chrono::milliseconds) { ++pauses; }));
        medium->start();
        application =
            SecurityApi::SecoderApplication::create(reader, medium.get(), host.container());
        card->clearLog();
    }

    // The Secoder commands with this instruction, in hexadecimal.
    std::vector<std::string> secoderCommands(uint8_t ins) const
    {
        std::vector<std::string> found;
        for (const auto& command : model->commands()) {
            if (command.size() > 1 && command[1] == ins) {
                found.push_back(hexOf(command));
            }
        }
        return found;
    }
    std::vector<std::string> cardLog() const
    {
        std::vector<std::string> lines;
        for (const auto& command : card->log()) {
            lines.push_back(hexOf(command));
        }
        return lines;
    }
    static std::string hexOf(const CardSim::Bytes& bytes)
    {
        return SecurityApi::ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size()))
            .toHexString();
    }
    // The data of the last data confirmation behind the handle, in
    // hexadecimal.
    std::string lastVisualisation() const
    {
        const CardSim::Bytes& data = model->visualisations().back();
        return hexOf(CardSim::Bytes(data.begin() + 4, data.end()));
    }

    ScriptedCallbacks host;
    CardSim::CardSlot slot;
    std::shared_ptr<SecoderSim::SecoderModel> model;
    SecurityApi::HeapObjectPtr<LosingReader> reader;
    std::shared_ptr<CardSim::SimulatedCard> card;
    std::unique_ptr<SecurityApi::SeccosCard> medium;
    SecurityApi::HeapObjectPtr<SecurityApi::SecoderApplication> application;
    int pauses = 0;
};

} // namespace ZsTest
