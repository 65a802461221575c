/*
 * Checks that PKCS#12 key files with an excessive iteration count are refused with the
 * iteration-counter message, for both the one-store and the four-store layout. For each layout the
 * test writes one key file, keeps its bytes, and then patches the count in one place at a time
 * before opening the file through the matching factory. Every round of refusals ends with an
 * accepted count, so a file that fails for another reason does not pass unnoticed.
 */
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Files/DiskFile.h"
#include "Common/Media/Media.h"
#include "Common/Messages/Messages.h"
#include "Pkcs12File/Pkcs12FileFactory.h"
#include "Pkcs12File2/Pkcs12File2Factory.h"
#include "RdhDisk/AbstractRdhDisk.h"
#include "support/ExceptionMessage.h"
#include "support/Pkcs12IterationCount.h"
#include "support/Pkcs12KeyFileMaker.h"
#include "support/ScriptedCallbacks.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

using namespace SecurityApi;
using ZsTest::Pkcs12CountPlace;

namespace {

// Opens the file as the medium of its kind would.
void open(const ZsTest::Pkcs12KeyFile& file)
{
    // Declared before the factory so that it is destroyed after it, since the factory is given its
    // container.
    ZsTest::ScriptedCallbacks callbacks;
    callbacks.alwaysAnswerPin(file.options.password);
    const Pkcs12RsaPrivateKey issuer(file.issuerKey->openssl.get());
    std::unique_ptr<MediaFactory> factory;
    if (file.options.fourStore) {
        factory = std::make_unique<Pkcs12File2Factory>(
            DiskFile(file.path.string()), callbacks.container(), file.options.issuerName,
            file.options.issuerEmail, issuer, 0, 0, file.options.userName, file.options.userEmail);
    } else {
        factory = std::make_unique<Pkcs12FileFactory>(
            DiskFile(file.path.string()), callbacks.container(), file.options.issuerName,
            file.options.issuerEmail, issuer, 0, 0, file.options.userName, file.options.userEmail);
    }
    // Exceptions from building the medium or from starting it both reach the caller.
    factory->getMedia()->start();
}

TEST(Pkcs12IterationLimit, CountsAboveTheKeyFileLimitAreRefusedBeforeAnythingIsDerived)
{
    const struct {
        const char* name;
        Pkcs12CountPlace place;
    } places[] = {{"MAC", Pkcs12CountPlace::Mac},
                  {"encrypted content", Pkcs12CountPlace::EncryptedContent},
                  {"key bag", Pkcs12CountPlace::ShroudedKeyBag}};
    // The limit of RDH key files.
    const uint64_t limit = AbstractRdhDisk::kMaxIterationCount;
    for (bool fourStore : {false, true}) {
        SCOPED_TRACE(fourStore ? "four stores" : "one store");
        const ZsTest::TempDir folder;
        ZsTest::Pkcs12KeyFileOptions options;
        options.userKeyBits = 1024;
        options.bankKeyBits = 1024;
        options.fourStore = fourStore;
        const ZsTest::Pkcs12KeyFile file =
            ZsTest::writePkcs12KeyFile(folder.path() / "user.p12", options);
        // Each patch starts from these untouched bytes, so a count changed for one place never
        // carries over to the next.
        const ByteArray original = DiskFile(file.path.string()).read();
        for (const auto& p : places) {
            SCOPED_TRACE(p.name);
            // The first value is just past the limit. 2^31 is one more than a signed 32-bit
            // integer holds, and 2^40 has only zeros in its low 32 bits, so cut to 32 bits it
            // would read as 0 and slip under the limit.
            for (uint64_t count : {limit + 1, uint64_t{1} << 31, uint64_t{1} << 40}) {
                DiskFile(file.path.string())
                    .write(ZsTest::withIterationCount(original, p.place, count, options.password));
                // Comparing the whole message keeps an InitMediaException with a different text
                // from counting as the expected refusal.
                EXPECT_EQ(ZsTest::messageOf<InitMediaException>([&] { open(file); }),
                          formatMessage(MessageId::IterationCounterOutBounds))
                    << count;
            }
            // Written back with the count it had, the file opens again.
            DiskFile(file.path.string())
                .write(ZsTest::withIterationCount(original, p.place, 2048, options.password));
            EXPECT_NO_THROW(open(file));
        }
    }
}

} // namespace
