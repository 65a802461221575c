#pragma once

#include "Common/Values/BankingAccount.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"
#include "Rdh1Disk/Rdh1Disk.h"
#include "Rdh1Disk/Rdh1DiskFactory.h"
#include "support/Rdh1KeyFileMaker.h"
#include "support/ScriptedCallbacks.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// A started RDH-1 medium with its companions on a file of the maker, for the
// medium and companion suites.
class Rdh1MediumTest : public testing::Test {
protected:
    std::filesystem::path path() const { return dir_.path() / "user.rdh1"; }

    // Writes the file and starts a medium on it.
    SecurityApi::Rdh1DiskFactory& open(const ZsTest::Rdh1KeyFileOptions& options = {})
    {
        file_ = ZsTest::writeRdh1KeyFile(path(), options);
        return reopen();
    }

    // A new, unstarted factory on the file as it is now.
    SecurityApi::Rdh1DiskFactory& make()
    {
        SecurityApi::CallBackContainer callbacks = host_.container();
        factory_ = SecurityApi::Rdh1DiskFactory::create(path().u16string(), callbacks,
                                                        ZsTest::rdh1TestMacKeyConstant());
        return *factory_;
    }

    // A new factory whose medium is started with the file's password and
    // user id.
    SecurityApi::Rdh1DiskFactory& reopen()
    {
        make();
        answerKeys(file_.options.password, file_.options.userId.toStdString());
        medium().start();
        return *factory_;
    }

    void answerKeys(const std::string& password, const std::string& userId)
    {
        host_.answerPin(password);
        host_.answerPin(userId);
    }

    SecurityApi::Rdh1Disk& medium() const
    {
        return static_cast<SecurityApi::Rdh1Disk&>(*factory_->getMedia());
    }

    // The account of the n-th bank access of the file.
    static SecurityApi::BankingAccount accountOf(int16_t reference = 1)
    {
        SecurityApi::BankingAccount account;
        account.setCountryCode("280");
        account.setBankCode("12030000");
        account.setUserId("USER1");
        account.setBankReference(reference);
        return account;
    }

    static SecurityApi::HeapObjectPtr<SecurityApi::KeyIdentifier> keyOf(int32_t type,
                                                                        int16_t reference = 1)
    {
        return SecurityApi::KeyIdentifier::create(type, accountOf(reference));
    }

    std::string fileBytes() const { return ZsTest::readTestFile(path()); }

    ZsTest::TempDir dir_;
    ZsTest::ScriptedCallbacks host_;
    ZsTest::Rdh1KeyFile file_;
    SecurityApi::HeapObjectPtr<SecurityApi::Rdh1DiskFactory> factory_;
};
