/*
 * Gives tests media that run on newly written key files in a temporary directory. A test names a
 * medium, and open writes its file, creates the factory, gives the file's password to the scripted
 * host as the PIN and starts the medium; later calls return the same factory. make stops before
 * the start, while reopen puts a new factory on the existing file, so that a test can see what was
 * really stored. They share one map with an entry per medium.
 */
#pragma once

#include "Common/Media/CallBackContainer.h"
#include "Common/Media/MediaFactory.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"
#include "Rdh10Disk/Rdh10Disk.h"
#include "Rdh10Disk/Rdh10DiskFactory.h"
#include "Rdh2Disk/Rdh2Disk.h"
#include "Rdh2Disk/Rdh2DiskFactory.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsFactory.h"
#include "RdhDisk/AbstractRdhDisk.h"
#include "support/RdhKeyFileMaker.h"
#include "support/ScriptedCallbacks.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

// The media the signing and encryption suites run on: RDH-2 with the raw
// signature value and with the smaller of s and n - s, RDH-10, EBICS RDH-2.
enum class RdhMedium { Rdh2Raw, Rdh2Smaller, Rdh10, Ebics };

// The text is also the base name of the medium's key file, so two media must not share one.
inline const char* nameOf(RdhMedium medium)
{
    switch (medium) {
    case RdhMedium::Rdh2Raw:
        return "Rdh2Raw";
    case RdhMedium::Rdh2Smaller:
        return "Rdh2Smaller";
    case RdhMedium::Rdh10:
        return "Rdh10";
    case RdhMedium::Ebics:
        return "Ebics";
    }
    // Reached just by a value outside the enumerators.
    return "?";
}

// Started media made by their factories on test key files, one file and
// factory per medium, made when first asked for.
class RdhFactoryTest : public testing::Test {
protected:
    // Members are destroyed in reverse order, so the factory goes before the callbacks it was
    // created with.
    struct Opened {
        ZsTest::RdhKeyFile file;
        SecurityApi::CallBackContainer callbacks;
        SecurityApi::HeapObjectPtr<SecurityApi::MediaFactory> factory;
    };

    // Both RDH-2 media take the default branch: they share a kind of file and differ in how
    // factoryFor creates their factory.
    static ZsTest::RdhKind kindOf(RdhMedium medium)
    {
        switch (medium) {
        case RdhMedium::Rdh10:
            return ZsTest::RdhKind::Rdh10;
        case RdhMedium::Ebics:
            return ZsTest::RdhKind::Rdh2Ebics;
        default:
            return ZsTest::RdhKind::Rdh2;
        }
    }

    std::filesystem::path pathOf(RdhMedium medium) const
    {
        return dir_.path() / (std::string(nameOf(medium)) + ".key");
    }

    // A factory on a new file of the medium, not started.
    Opened& make(RdhMedium medium, ZsTest::RdhKeyFileOptions options = {})
    {
        // Overwrites a kind set by the caller, so the file fits the factory created below.
        options.kind = kindOf(medium);
        // Adds an entry on first use. Map entries keep their address, so the reference stays valid
        // when other media are added later.
        Opened& opened = opened_[medium];
        // Drops a former factory before its file and callbacks are replaced.
        opened.factory = nullptr;
        opened.file = ZsTest::writeRdhKeyFile(pathOf(medium), options);
        opened.callbacks = host_.container();
        opened.factory = factoryFor(medium, opened.callbacks);
        return opened;
    }

    // The factory of the medium, started on its file.
    SecurityApi::MediaFactory& open(RdhMedium medium, ZsTest::RdhKeyFileOptions options = {})
    {
        // The options count just for the call that makes the medium. If a factory is already
        // there, it is returned as it stands and the options are ignored.
        auto found = opened_.find(medium);
        if (found != opened_.end() && found->second.factory) {
            return *found->second.factory;
        }
        Opened& opened = make(medium, options);
        // Must come before start, so that the password is ready if the medium asks for it.
        host_.answerPin(opened.file.options.password);
        opened.factory->getMedia()->start();
        return *opened.factory;
    }

    // The same file under a new factory, started.
    SecurityApi::MediaFactory& reopen(RdhMedium medium)
    {
        // Throws std::out_of_range for a medium that has not been made yet.
        Opened& opened = opened_.at(medium);
        // Lets go of the old factory first, so the fixture does not hold two on one file.
        // References that open returned earlier should not be used after this.
        opened.factory = nullptr;
        opened.factory = factoryFor(medium, opened.callbacks);
        host_.answerPin(opened.file.options.password);
        opened.factory->getMedia()->start();
        return *opened.factory;
    }

    const ZsTest::RdhKeyFile& fileOf(RdhMedium medium) const { return opened_.at(medium).file; }

    // The two RDH-2 media differ in the third argument: 1 for the raw signature value, 0 for the
    // smaller one.
    SecurityApi::HeapObjectPtr<SecurityApi::MediaFactory>
    factoryFor(RdhMedium medium, SecurityApi::CallBackContainer& callbacks) const
    {
        const std::filesystem::path path = pathOf(medium);
        switch (medium) {
        case RdhMedium::Rdh2Raw:
            return SecurityApi::Rdh2DiskFactory::create(path.u16string(), callbacks, 1, false);
        case RdhMedium::Rdh2Smaller:
            return SecurityApi::Rdh2DiskFactory::create(path.u16string(), callbacks, 0, false);
        case RdhMedium::Rdh10:
            return SecurityApi::Rdh10DiskFactory::create(path.u16string(), callbacks, 0, false);
        case RdhMedium::Ebics:
            return SecurityApi::Rdh2DiskEbicsFactory::create(
                SecurityApi::DiskFile(path.string()), callbacks,
                ZsTest::kEbicsAuthenticationKeyLength, ZsTest::kEbicsSignatureKeyLength);
        }
        return nullptr;
    }

    static SecurityApi::HeapObjectPtr<SecurityApi::KeyIdentifier>
    keyOf(int32_t type, SecurityApi::BankingAccount account = ZsTest::rdhTestAccount())
    {
        return SecurityApi::KeyIdentifier::create(type, account);
    }

    // The bank access of the file as the medium holds it now.
    template <class Connection = SecurityApi::Rdh2DiskFileBankConnection>
    static Connection connectionOf(SecurityApi::MediaFactory& factory)
    {
        // A medium of another class makes the reference cast throw std::bad_cast, and a file
        // without a bank connection makes at(0) throw. The connection is returned by value, so a
        // test must fetch it again to see later changes.
        if constexpr (std::is_same_v<Connection, SecurityApi::Rdh10DiskFileBankConnection>) {
            return dynamic_cast<SecurityApi::Rdh10Disk&>(*factory.getMedia())
                .getBankConnections()
                .at(0);
        } else {
            return dynamic_cast<SecurityApi::Rdh2Disk&>(*factory.getMedia())
                .getBankConnections()
                .at(0);
        }
    }

    ZsTest::TempDir dir_;
    ZsTest::ScriptedCallbacks host_;
    // Declared last and therefore destroyed first, while the callbacks' host and the directory
    // with the key files still exist.
    std::map<RdhMedium, Opened> opened_;
};
