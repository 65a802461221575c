// Key files of every kind are refused by their size before they are read
// whole: RDH-1, RDH-2, RDH-10 and both PKCS#12 media, through the boxes the
// key-file modes make with the security library's media.

#include "SecurityBoxTestBase.h"

#include "Common/Exceptions/FileIoException.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Files/DiskFile.h"
#include "Common/Messages/Messages.h"
#include "Core/Tools.h"
#include "SecurityBox/SoftSecurityBoxFactoryEBICS.h"
#include "SecurityBox/SoftSecurityBoxFactoryHBCI.h"
#include "support/ExceptionMessage.h"
#include "support/Pkcs12KeyFileMaker.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::DiskFile;

namespace ZsTest {
namespace {

// Fills the file with one repeated character, which makes it a key file of no kind. Writing in
// blocks of 64 KiB keeps a file of the limit's size out of memory.
void writeBytes(const std::filesystem::path& path, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string block(64 * 1024, 'x');
    // The last block is cut to what is left: 150000 bytes are written as 65536, 65536 and 18928. A
    // size of 0 leaves an empty file.
    for (size_t left = size; left > 0;) {
        const size_t part = left < block.size() ? left : block.size();
        out.write(block.data(), static_cast<std::streamsize>(part));
        left -= part;
    }
}

class KeyFileSize : public SecurityBoxTestBase {
protected:
    // Makes the box as a mode does, with the medium kind looked up from the disk type by the
    // factory of the protocol. The EBICS box gets a fixed method, the HBCI box an empty one. The
    // password is set before the box is returned, so a case can call initMedium at once.
    SecurityApi::HeapObjectPtr<BaseSecurityBox> box(bool ebics, const char* diskType,
                                                    const std::filesystem::path& path)
    {
        const auto params = SecurityApi::makeHeapObject<InputParameters>();
        params->set("UserName", base64Encode("Anna Muster"));
        SecurityApi::HeapObjectPtr<BaseSecurityBox> made;
        if (ebics) {
            const SoftSecurityBoxFactoryEBICS factory;
            made = factory.createSecurityBox(
                factory.parseSecurityMethod("X002/A006"), SignatureKindAuthentication, nullptr,
                path.string(), logger, factory.diskTypeToMediumKind(diskType), false, params, true);
        } else {
            const SoftSecurityBoxFactoryHBCI factory;
            made = factory.createSecurityBox(
                SecurityMethod(), SignatureKindAuthentication, nullptr, path.string(), logger,
                factory.diskTypeToMediumKind(diskType), false, params, true);
        }
        made->setPin(ByteArray(std::string_view("secret.word")));
        return made;
    }

    TempDir dir;
};

TEST_F(KeyFileSize, EveryKindRefusesAFileBeyondTheLimitBeforeReadingIt)
{
    // The PKCS#12 media need the deployment's issuer before they open a file.
    const Pkcs12KeyFile issuer = writePkcs12KeyFile(dir.path() / "issuer.p12");
    // Written before the loop makes its boxes, so the PKCS#12 case gets as far as the size check
    // instead of stopping at a missing issuer.
    settings.writeMachineFile("[Software\\Quenor\\Zantrel-Sign]\n" + issuer.issuerSettings());
    const std::filesystem::path path = dir.path() / "large.key";
    // The smallest size that is refused. With the next case, which uses the limit itself, it fixes
    // the boundary to the byte.
    writeBytes(path, DiskFile::kMaxKeyFileSize + 1);
    const struct {
        const char* name;
        bool ebics;
        const char* diskType;
    } cases[] = {{"RDH-1", false, "rdh1"},
                 {"RDH-2", false, "rdh2"},
                 {"RDH-10", false, "rdh10"},
                 {"EBICS RDH-2 or four stores", true, ""},
                 {"PKCS#12", true, "pkcs12"}};
    // All kinds share one file and must give the same message with its path. A medium that went on
    // to parse the content would report another exception type, and messageOf would not find the
    // FileIoException.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto made = box(c.ebics, c.diskType, path);
        EXPECT_EQ(
            messageOf<SecurityApi::FileIoException>([&] { made->initMedium(); }),
            SecurityApi::formatMessage(SecurityApi::MessageId::ErrorReadingFile, path.string()));
    }
}

TEST_F(KeyFileSize, AFileOfTheLimitIsStillRead)
{
    const std::filesystem::path path = dir.path() / "large.key";
    // The exception type tells the two refusals apart: FileIoException stands for the size,
    // SecurityFileException for content that was read and not recognised. A limit check that is
    // off by one would give the first here.
    writeBytes(path, DiskFile::kMaxKeyFileSize);
    const auto made = box(false, "rdh2", path);
    // Read, and found to be no RDH-2 file.
    EXPECT_THROW(made->initMedium(), SecurityApi::SecurityFileException);
}

} // namespace
} // namespace ZsTest
