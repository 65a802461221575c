#pragma once

#include "CardModes/ChangeCardCardMain.h"
#include "CardModes/ChangePinCardMain.h"
#include "CardModes/InfoCardMain.h"
#include "CardModes/InitCardMain.h"
#include "CardModes/LetterInitCardMain.h"
#include "CardModes/LoginCardMain.h"
#include "CardModes/SignCardMain.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Core/InputParameters.h"
#include "Core/Logger.h"
#include "SecurityBox/CardSecurityBoxFactoryEBICS.h"
#include "SecurityBox/CardSecurityBoxFactoryHBCI.h"
#include "SecurityBox/CardSecurityBoxFactorySecoder.h"
#include "SecurityBox/SecurityBoxFactory.h"
#include "SecurityBox/SoftSecurityBoxFactoryEBICS.h"
#include "SecurityBox/SoftSecurityBoxFactoryHBCI.h"
#include "SecurityBox/SystemStoreSecurityBoxFactory.h"
#include "SoftModes/ChangeKey2SoftMain.h"
#include "SoftModes/ChangeKeySoftMain.h"
#include "SoftModes/ChangePinSoftMain.h"
#include "SoftModes/InitSoftMain.h"
#include "SoftModes/LetterInitSoftMain.h"
#include "SoftModes/LoginSoftMain.h"
#include "SoftModes/SignSoftMain.h"
#include "SoftModes/UploadKeysSoftMain.h"
#include "SoftModes/UploadSoftMain.h"
#include "SystemStoreModes/LetterInitSystemStoreMain.h"
#include "SystemStoreModes/SignSystemStoreMain.h"
#include "SystemStoreModes/UploadSystemStoreMain.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace ZeroradaRudazazUdozar {

class PluginMain;

// The plug-in types, in the order in which the main factory compares their
// MIME types.
enum class PluginType : int32_t {
    EbicsSoftware, // EBICS with a key file or the certificate store
    EbicsChipcard,
    HbciChipcard,
    HbciSoftware,
    Secoder, // HBCI with a chip card in a Secoder reader, chipTAN, secure messaging
    InitCard,
    InitSoft,
};

struct MimeType {
    PluginType pluginType;
    std::string_view name;
};

// Each also accepted with "-" and this program's version appended.
inline constexpr std::array<MimeType, 7> kMimeTypes = {{
    {PluginType::EbicsSoftware, "application/x-quenor-sealkit-ebics-software"},
    {PluginType::EbicsChipcard, "application/x-quenor-sealkit-ebics-chipcard"},
    {PluginType::HbciChipcard, "application/x-quenor-sealkit-hbci-chipcard"},
    {PluginType::HbciSoftware, "application/x-quenor-sealkit-hbci-software"},
    {PluginType::Secoder, "application/x-quenor-sealkit-secoder"},
    {PluginType::InitCard, "application/x-quenor-sealkit-init-card"},
    {PluginType::InitSoft, "application/x-quenor-sealkit-init-soft"},
}};

// Which "MediumType" values a row serves. Only the EBICS key-file type
// tells the certificate store ("system") from key files (anything else).
enum class MediumChoice : int32_t { Any, CertificateStore, KeyFile };

using FactoryCreator = SecurityApi::HeapObjectPtr<SecurityBoxFactory> (*)();
using ModeCreator = SecurityApi::HeapObjectPtr<PluginMain> (*)(
    SecurityApi::HeapObjectPtr<SecurityBoxFactory>, SecurityApi::HeapObjectPtr<InputParameters>,
    SecurityApi::HeapObjectPtr<Logger>);

template <class Factory> SecurityApi::HeapObjectPtr<SecurityBoxFactory> makeFactory()
{
    return SecurityApi::makeHeapObject<Factory>();
}

// The creator of a mode class; its constructor takes the factory, the
// parameters and the logger.
template <class Mode>
SecurityApi::HeapObjectPtr<PluginMain>
makeMode(SecurityApi::HeapObjectPtr<SecurityBoxFactory> factory,
         SecurityApi::HeapObjectPtr<InputParameters> parameters,
         SecurityApi::HeapObjectPtr<Logger> logger)
{
    return SecurityApi::makeHeapObject<Mode>(std::move(factory), std::move(parameters),
                                             std::move(logger));
}

// One row of the mode table: for a plug-in type, a medium choice and a
// mode, the class of the mode object and the factory of its security box.
struct ModeRow {
    PluginType pluginType = PluginType::EbicsSoftware;
    MediumChoice medium = MediumChoice::Any;
    // The normalised mode (lower case); empty: every other mode.
    std::string_view mode;
    std::string_view modeClass;
    std::string_view factoryClass;
    FactoryCreator createFactory = nullptr;
    // Null while the mode class is not part of the program: the row then
    // gives no mode object, as an unknown plug-in type does.
    ModeCreator createMode = nullptr;
};

// Every row of every plug-in type, in the order in which rows are compared.
// A mode class is wired by setting its row's createMode to makeMode<Class>.
inline constexpr std::array<ModeRow, 38> kModeTable = {{
    // EBICS key file, certificate store
    {PluginType::EbicsSoftware, MediumChoice::CertificateStore, "init", "LetterInitSystemStoreMain",
     "SystemStoreSecurityBoxFactory", &makeFactory<SystemStoreSecurityBoxFactory>,
     &makeMode<LetterInitSystemStoreMain>},
    {PluginType::EbicsSoftware, MediumChoice::CertificateStore, "upload", "UploadSystemStoreMain",
     "SystemStoreSecurityBoxFactory", &makeFactory<SystemStoreSecurityBoxFactory>,
     &makeMode<UploadSystemStoreMain>},
    {PluginType::EbicsSoftware, MediumChoice::CertificateStore, "", "SignSystemStoreMain",
     "SystemStoreSecurityBoxFactory", &makeFactory<SystemStoreSecurityBoxFactory>,
     &makeMode<SignSystemStoreMain>},
    // EBICS key file
    {PluginType::EbicsSoftware, MediumChoice::KeyFile, "changepin", "ChangePinSoftMain",
     "SoftSecurityBoxFactoryEBICS", &makeFactory<SoftSecurityBoxFactoryEBICS>,
     &makeMode<ChangePinSoftMain>},
    {PluginType::EbicsSoftware, MediumChoice::KeyFile, "init", "LetterInitSoftMain",
     "SoftSecurityBoxFactoryEBICS", &makeFactory<SoftSecurityBoxFactoryEBICS>,
     &makeMode<LetterInitSoftMain>},
    {PluginType::EbicsSoftware, MediumChoice::KeyFile, "login", "LoginSoftMain",
     "SoftSecurityBoxFactoryEBICS", &makeFactory<SoftSecurityBoxFactoryEBICS>,
     &makeMode<LoginSoftMain>},
    {PluginType::EbicsSoftware, MediumChoice::KeyFile, "upload", "UploadSoftMain",
     "SoftSecurityBoxFactoryEBICS", &makeFactory<SoftSecurityBoxFactoryEBICS>,
     &makeMode<UploadSoftMain>},
    {PluginType::EbicsSoftware, MediumChoice::KeyFile, "changekey", "ChangeKeySoftMain",
     "SoftSecurityBoxFactoryEBICS", &makeFactory<SoftSecurityBoxFactoryEBICS>,
     &makeMode<ChangeKeySoftMain>},
    {PluginType::EbicsSoftware, MediumChoice::KeyFile, "changekey2", "ChangeKey2SoftMain",
     "SoftSecurityBoxFactoryEBICS", &makeFactory<SoftSecurityBoxFactoryEBICS>,
     &makeMode<ChangeKey2SoftMain>},
    {PluginType::EbicsSoftware, MediumChoice::KeyFile, "uploadkeys", "UploadKeysSoftMain",
     "SoftSecurityBoxFactoryEBICS", &makeFactory<SoftSecurityBoxFactoryEBICS>,
     &makeMode<UploadKeysSoftMain>},
    {PluginType::EbicsSoftware, MediumChoice::KeyFile, "", "SignSoftMain",
     "SoftSecurityBoxFactoryEBICS", &makeFactory<SoftSecurityBoxFactoryEBICS>,
     &makeMode<SignSoftMain>},
    // EBICS chip card
    {PluginType::EbicsChipcard, MediumChoice::Any, "info", "InfoCardMain",
     "CardSecurityBoxFactoryEBICS", &makeFactory<CardSecurityBoxFactoryEBICS>,
     &makeMode<InfoCardMain>},
    {PluginType::EbicsChipcard, MediumChoice::Any, "changecard", "ChangeCardCardMain",
     "CardSecurityBoxFactoryEBICS", &makeFactory<CardSecurityBoxFactoryEBICS>,
     &makeMode<ChangeCardCardMain>},
    {PluginType::EbicsChipcard, MediumChoice::Any, "changepin", "ChangePinCardMain",
     "CardSecurityBoxFactoryEBICS", &makeFactory<CardSecurityBoxFactoryEBICS>,
     &makeMode<ChangePinCardMain>},
    {PluginType::EbicsChipcard, MediumChoice::Any, "init", "LetterInitCardMain",
     "CardSecurityBoxFactoryEBICS", &makeFactory<CardSecurityBoxFactoryEBICS>,
     &makeMode<LetterInitCardMain>},
    {PluginType::EbicsChipcard, MediumChoice::Any, "login", "LoginCardMain",
     "CardSecurityBoxFactoryEBICS", &makeFactory<CardSecurityBoxFactoryEBICS>,
     &makeMode<LoginCardMain>},
    {PluginType::EbicsChipcard, MediumChoice::Any, "upload", "UploadCardMain",
     "CardSecurityBoxFactoryEBICS", &makeFactory<CardSecurityBoxFactoryEBICS>, nullptr},
    {PluginType::EbicsChipcard, MediumChoice::Any, "", "SignCardMain",
     "CardSecurityBoxFactoryEBICS", &makeFactory<CardSecurityBoxFactoryEBICS>,
     &makeMode<SignCardMain>},
    // HBCI chip card
    {PluginType::HbciChipcard, MediumChoice::Any, "info", "InfoCardMain",
     "CardSecurityBoxFactoryHBCI", &makeFactory<CardSecurityBoxFactoryHBCI>,
     &makeMode<InfoCardMain>},
    {PluginType::HbciChipcard, MediumChoice::Any, "changecard", "ChangeCardCardMain",
     "CardSecurityBoxFactoryHBCI", &makeFactory<CardSecurityBoxFactoryHBCI>,
     &makeMode<ChangeCardCardMain>},
    {PluginType::HbciChipcard, MediumChoice::Any, "changepin", "ChangePinCardMain",
     "CardSecurityBoxFactoryHBCI", &makeFactory<CardSecurityBoxFactoryHBCI>,
     &makeMode<ChangePinCardMain>},
    {PluginType::HbciChipcard, MediumChoice::Any, "init", "LetterInitCardMain",
     "CardSecurityBoxFactoryHBCI", &makeFactory<CardSecurityBoxFactoryHBCI>,
     &makeMode<LetterInitCardMain>},
    {PluginType::HbciChipcard, MediumChoice::Any, "login", "LoginCardMain",
     "CardSecurityBoxFactoryHBCI", &makeFactory<CardSecurityBoxFactoryHBCI>,
     &makeMode<LoginCardMain>},
    {PluginType::HbciChipcard, MediumChoice::Any, "", "SignCardMain", "CardSecurityBoxFactoryHBCI",
     &makeFactory<CardSecurityBoxFactoryHBCI>, &makeMode<SignCardMain>},
    // HBCI key file
    {PluginType::HbciSoftware, MediumChoice::Any, "changepin", "ChangePinSoftMain",
     "SoftSecurityBoxFactoryHBCI", &makeFactory<SoftSecurityBoxFactoryHBCI>,
     &makeMode<ChangePinSoftMain>},
    {PluginType::HbciSoftware, MediumChoice::Any, "init", "LetterInitSoftMain",
     "SoftSecurityBoxFactoryHBCI", &makeFactory<SoftSecurityBoxFactoryHBCI>,
     &makeMode<LetterInitSoftMain>},
    {PluginType::HbciSoftware, MediumChoice::Any, "login", "LoginSoftMain",
     "SoftSecurityBoxFactoryHBCI", &makeFactory<SoftSecurityBoxFactoryHBCI>,
     &makeMode<LoginSoftMain>},
    {PluginType::HbciSoftware, MediumChoice::Any, "", "SignSoftMain", "SoftSecurityBoxFactoryHBCI",
     &makeFactory<SoftSecurityBoxFactoryHBCI>, &makeMode<SignSoftMain>},
    // Secoder
    {PluginType::Secoder, MediumChoice::Any, "info", "InfoCardMain",
     "CardSecurityBoxFactorySecoder", &makeFactory<CardSecurityBoxFactorySecoder>,
     &makeMode<InfoCardMain>},
    {PluginType::Secoder, MediumChoice::Any, "changecard", "ChangeCardCardMain",
     "CardSecurityBoxFactorySecoder", &makeFactory<CardSecurityBoxFactorySecoder>,
     &makeMode<ChangeCardCardMain>},
    {PluginType::Secoder, MediumChoice::Any, "changepin", "ChangePinCardMain",
     "CardSecurityBoxFactorySecoder", &makeFactory<CardSecurityBoxFactorySecoder>,
     &makeMode<ChangePinCardMain>},
    {PluginType::Secoder, MediumChoice::Any, "init", "LetterInitCardMain",
     "CardSecurityBoxFactorySecoder", &makeFactory<CardSecurityBoxFactorySecoder>,
     &makeMode<LetterInitCardMain>},
    {PluginType::Secoder, MediumChoice::Any, "login", "LoginCardMain",
     "CardSecurityBoxFactorySecoder", &makeFactory<CardSecurityBoxFactorySecoder>,
     &makeMode<LoginCardMain>},
    {PluginType::Secoder, MediumChoice::Any, "chiptan", "ChipTanMain",
     "CardSecurityBoxFactorySecoder", &makeFactory<CardSecurityBoxFactorySecoder>, nullptr},
    {PluginType::Secoder, MediumChoice::Any, "secmsg", "SecMsgCardMain",
     "CardSecurityBoxFactorySecoder", &makeFactory<CardSecurityBoxFactorySecoder>, nullptr},
    {PluginType::Secoder, MediumChoice::Any, "", "SignCardMain", "CardSecurityBoxFactorySecoder",
     &makeFactory<CardSecurityBoxFactorySecoder>, &makeMode<SignCardMain>},
    // The init types take their one class whatever the mode.
    {PluginType::InitCard, MediumChoice::Any, "", "InitCardMain", "CardSecurityBoxFactoryHBCI",
     &makeFactory<CardSecurityBoxFactoryHBCI>, &makeMode<InitCardMain>},
    {PluginType::InitSoft, MediumChoice::Any, "", "InitSoftMain", "SoftSecurityBoxFactoryHBCI",
     &makeFactory<SoftSecurityBoxFactoryHBCI>, &makeMode<InitSoftMain>},
}};

constexpr size_t countModeRows(PluginType type)
{
    size_t count = 0;
    for (const ModeRow& row : kModeTable) {
        count += row.pluginType == type ? 1 : 0;
    }
    return count;
}

// The rows of one plug-in type, computed when the program is built: a
// deliverable made for one type refers to no mode class or factory of the
// others.
template <PluginType Type> constexpr std::array<ModeRow, countModeRows(Type)> modeRowsOf()
{
    std::array<ModeRow, countModeRows(Type)> rows{};
    size_t i = 0;
    for (const ModeRow& row : kModeTable) {
        if (row.pluginType == Type) {
            rows[i++] = row;
        }
    }
    return rows;
}

// The identity of a plug-in deliverable built for the type, reported as
// the plug-in type of every result; empty for the types that only the
// native host carries.
constexpr std::string_view deliverableName(PluginType type)
{
    switch (type) {
    case PluginType::EbicsChipcard:
        return "SealkitEBICSChipcard";
    case PluginType::EbicsSoftware:
        return "SealkitEBICSSoftware";
    case PluginType::Secoder:
        return "SealkitSecoder";
    case PluginType::HbciChipcard:
        return "SealkitHBCIChipcard";
    default:
        return "";
    }
}

} // namespace ZeroradaRudazazUdozar
