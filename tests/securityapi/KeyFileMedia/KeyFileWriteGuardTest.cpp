// Every key-file medium writes its whole file after each change, while
// another program may write the same name: the host's set-up claims a new
// file's name as an empty file and may have to wait for a password page. What
// that other program wrote is never overwritten, and every medium refuses in
// the same way: it asks the host for the medium (code 10) once and then gives
// up with message 519, or with the host's own refusal.

#include "Common/Exceptions/UserBreakException.h"
#include "Common/Files/DiskFile.h"
#include "Common/Media/Media.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/MediaCodes.h"
#include "Pkcs12File/Pkcs12File.h"
#include "Pkcs12File/Pkcs12RsaPrivateKey.h"
#include "Pkcs12File2/Pkcs12File2.h"
#include "Rdh1Disk/Rdh1Disk.h"
#include "RdhDisk/AbstractRdhDisk.h"
#include "support/ExceptionMessage.h"
#include "support/Rdh1KeyFileMaker.h"
#include "support/RdhKeyFileMaker.h"
#include "support/RsaKeyMaker.h"
#include "support/ScriptedCallbacks.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace SecurityApi;

namespace {

enum class Kind { Rdh2, Rdh10, Rdh1, Pkcs12, FourStore };

const char kPassword[] = "Secret.Word1";
// The password a change of password gives the file.
const char kNewPassword[] = "Other.Word2";
const char kOtherBytes[] = "another program's key file";

// What the host's medium callback does when it is asked for the medium.
enum class Host {
    // Answers "go on" without changing anything.
    GoesOn,
    // Refuses with an exception of its own, as the key-file boxes do.
    Refuses,
    // Puts things right (takes the other file away, or puts the medium's
    // file back) and answers "go on".
    PutsRight,
};

struct HostRefusal {};

void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

const char* nameOf(Kind kind)
{
    switch (kind) {
    case Kind::Rdh2:
        return "Rdh2";
    case Kind::Rdh10:
        return "Rdh10";
    case Kind::Rdh1:
        return "Rdh1";
    case Kind::Pkcs12:
        return "Pkcs12";
    case Kind::FourStore:
        return "FourStore";
    }
    return "";
}

const char* nameOf(Host host)
{
    switch (host) {
    case Host::GoesOn:
        return "HostGoesOn";
    case Host::Refuses:
        return "HostRefuses";
    case Host::PutsRight:
        return "HostPutsRight";
    }
    return "";
}

constexpr Kind kKinds[] = {Kind::Rdh2, Kind::Rdh10, Kind::Rdh1, Kind::Pkcs12, Kind::FourStore};

// A folder with one key file's name, and media of one kind on it that ask
// the scripted host for passwords and for the medium.
class KeyFileFolder {
public:
    explicit KeyFileFolder(Kind kind) : kind_(kind) { host_.alwaysAnswerPin(kPassword); }

    std::filesystem::path path() const { return dir_.path() / "demo-V0001.key"; }

    std::string fileBytes() const { return ZsTest::readTestFile(path()); }

    ZsTest::ScriptedCallbacks& host() { return host_; }

    // A medium on the file, neither started nor created.
    std::unique_ptr<Media> medium()
    {
        const CallBackContainer callbacks = host_.container();
        switch (kind_) {
        case Kind::Rdh2:
            return ZsTest::makeRdhMedium(ZsTest::RdhKind::Rdh2, path(), callbacks);
        case Kind::Rdh10:
            return ZsTest::makeRdhMedium(ZsTest::RdhKind::Rdh10, path(), callbacks);
        case Kind::Rdh1:
            return std::make_unique<Rdh1Disk>(path().u16string(), callbacks,
                                              ZsTest::rdh1TestMacKeyConstant());
        case Kind::Pkcs12:
            return std::make_unique<Pkcs12File>(DiskFile(path().string()), callbacks, kIssuer,
                                                kIssuerEmail, issuerKey_, 0, 0, kUserName,
                                                kUserEmail);
        case Kind::FourStore:
            return std::make_unique<Pkcs12File2>(DiskFile(path().string()), callbacks, kIssuer,
                                                 kIssuerEmail, issuerKey_, 128, 128, kUserName,
                                                 kUserEmail);
        }
        return nullptr;
    }

private:
    static constexpr const char* kIssuer = "Zantrel Test CA";
    static constexpr const char* kIssuerEmail = "ca@example.org";
    static constexpr const char* kUserName = "Anna Muster";
    static constexpr const char* kUserEmail = "anna@example.org";

    Kind kind_;
    ZsTest::TempDir dir_;
    ZsTest::ScriptedCallbacks host_;
    const Pkcs12RsaPrivateKey issuerKey_{ZsTest::rsaTestKey(1024).openssl.get()};
};

class KeyFileWriteGuardTest : public testing::TestWithParam<Kind> {
protected:
    KeyFileFolder folder_{GetParam()};
};

TEST_P(KeyFileWriteGuardTest, ANewMediumTakesTheEmptyFileThatClaimsItsName)
{
    writeBytes(folder_.path(), "");
    ASSERT_EQ(chmod(folder_.path().c_str(), 0600), 0);
    folder_.medium()->create();
    EXPECT_TRUE(folder_.host().mediaRequests().empty());
    EXPECT_FALSE(folder_.fileBytes().empty());
    EXPECT_NO_THROW(folder_.medium()->start());
}

// What the medium wrote is its own file, which it may write again before
// anyone opened it.
TEST_P(KeyFileWriteGuardTest, AMediumRewritesTheFileItWrote)
{
    const auto created = folder_.medium();
    created->create();
    const std::string written = folder_.fileBytes();
    folder_.host().answerPin(kNewPassword);
    created->changePin();
    EXPECT_TRUE(folder_.host().mediaRequests().empty());
    EXPECT_NE(folder_.fileBytes(), written);
    folder_.host().answerPin(kNewPassword);
    EXPECT_NO_THROW(folder_.medium()->start());
}

INSTANTIATE_TEST_SUITE_P(Media, KeyFileWriteGuardTest, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<Kind>& row) {
                             return std::string(nameOf(row.param));
                         });

// Each medium with each answer of the host to the medium request.
class KeyFileWriteRefusalTest : public testing::TestWithParam<std::tuple<Kind, Host>> {
protected:
    Host host() const { return std::get<1>(GetParam()); }

    // Scripts the host's next answer, runs the write and checks how it
    // ends; `putRight` is what the host does to put things right.
    void expectGuardedWrite(const std::function<void()>& putRight,
                            const std::function<void()>& write)
    {
        ZsTest::ScriptedCallbacks& scripted = folder_.host();
        const size_t requestsBefore = scripted.mediaRequests().size();
        switch (host()) {
        case Host::GoesOn:
            scripted.answerMedia(0);
            EXPECT_EQ(ZsTest::exactMessageOf<UserBreakException>(write),
                      formatMessage(MessageId::UserCancelledInsertionMedium));
            break;
        case Host::Refuses:
            scripted.answerMediaAfter([] { throw HostRefusal{}; }, 0);
            EXPECT_THROW(write(), HostRefusal);
            break;
        case Host::PutsRight:
            scripted.answerMediaAfter(putRight, 0);
            EXPECT_NO_THROW(write());
            break;
        }
        const std::vector<int32_t>& requests = scripted.mediaRequests();
        EXPECT_EQ(std::vector<int32_t>(requests.begin() + static_cast<ptrdiff_t>(requestsBefore),
                                       requests.end()),
                  std::vector<int32_t>{PinRequest::MediumStillMissing});
    }

    KeyFileFolder folder_{std::get<0>(GetParam())};
};

TEST_P(KeyFileWriteRefusalTest, ANewMediumLeavesWhatAnotherProgramWroteAtItsName)
{
    writeBytes(folder_.path(), kOtherBytes);
    const auto created = folder_.medium();
    expectGuardedWrite([&] { std::filesystem::remove(folder_.path()); },
                       [&] { created->create(); });
    if (host() == Host::PutsRight) {
        EXPECT_NO_THROW(folder_.medium()->start());
    } else {
        EXPECT_EQ(folder_.fileBytes(), kOtherBytes);
    }
}

TEST_P(KeyFileWriteRefusalTest, AStartedMediumLeavesTheFileAnotherProgramRewrote)
{
    folder_.medium()->create();
    const std::string own = folder_.fileBytes();
    const auto opened = folder_.medium();
    opened->start();
    writeBytes(folder_.path(), kOtherBytes);
    folder_.host().answerPin(kNewPassword);
    expectGuardedWrite([&] { writeBytes(folder_.path(), own); }, [&] { opened->changePin(); });
    if (host() == Host::PutsRight) {
        EXPECT_NE(folder_.fileBytes(), own);
        folder_.host().answerPin(kNewPassword);
        EXPECT_NO_THROW(folder_.medium()->start());
    } else {
        EXPECT_EQ(folder_.fileBytes(), kOtherBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Media, KeyFileWriteRefusalTest,
                         testing::Combine(testing::ValuesIn(kKinds),
                                          testing::Values(Host::GoesOn, Host::Refuses,
                                                          Host::PutsRight)),
                         [](const testing::TestParamInfo<std::tuple<Kind, Host>>& row) {
                             return std::string(nameOf(std::get<0>(row.param))) +
                                    nameOf(std::get<1>(row.param));
                         });

} // namespace
