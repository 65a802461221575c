#include "Common/Exceptions/BaseException.h"
#include "Common/Values/KeyTypes.h"
#include "Rdh1Disk/Rdh1DiskFactory.h"
#include "Rdh2Disk/Rdh2Disk.h"
#include "support/Rdh1KeyFileMaker.h"
#include "support/RdhKeyFileMaker.h"
#include "support/ScriptedCallbacks.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>

using namespace SecurityApi;

namespace {

// A child process that runs `body` with the write end of a pipe, on which it
// reports its progress one byte at a time. The child is killed and reaped by
// its pid however the test ends.
class WritingChild {
public:
    explicit WritingChild(const std::function<void(int progress)>& body)
    {
        int fds[2];
        if (pipe(fds) != 0) {
            throw std::runtime_error("pipe");
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            try {
                body(fds[1]);
            } catch (...) {
            }
            _exit(0);
        }
        close(fds[1]);
        progress_ = fds[0];
        if (pid_ < 0) {
            throw std::runtime_error("fork");
        }
    }
    WritingChild(const WritingChild&) = delete;
    WritingChild& operator=(const WritingChild&) = delete;
    ~WritingChild()
    {
        kill();
        close(progress_);
    }

    // Waits until the child has reported `count` more steps; false when it
    // ended first.
    bool awaitProgress(int count)
    {
        char byte;
        for (int i = 0; i < count; ++i) {
            if (read(progress_, &byte, 1) != 1) {
                return false;
            }
        }
        return true;
    }

    void kill()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int progress_ = -1;
};

int32_t counterOnDisk(const ZsTest::RdhKeyFile& file, ZsTest::ScriptedCallbacks& host)
{
    auto opened =
        ZsTest::makeRdhMediumWithCompanions(ZsTest::RdhKind::Rdh2, file.path, host.container());
    host.answerPin(file.options.password);
    opened.medium->start();
    return opened.counter->getSignatureCounter(
        *KeyIdentifier::create(KeyType::UserSigning, file.account));
}

// Runs `round` times: a writer started on the file raises the counter
// (`write`) as fast as it can until it is killed somewhere inside or between
// its writes; the file must then open (`counterOnDisk`) with a counter no
// lower than before.
void killWritersOf(const std::function<int32_t()>& counterOnDisk,
                   const std::function<std::function<void(int32_t)>()>& startWriter)
{
    std::mt19937 random(20240305);
    int32_t last = counterOnDisk();
    for (int round = 0; round < 100; ++round) {
        const std::function<void(int32_t)> writeCounter = startWriter();
        WritingChild child([&](int progress) {
            for (int32_t counter = last + 1; counter < 65535; ++counter) {
                const char step = 'w';
                if (write(progress, &step, 1) != 1) {
                    return;
                }
                writeCounter(counter);
            }
        });
        ASSERT_TRUE(child.awaitProgress(1 + static_cast<int>(random() % 3))) << round;
        // Somewhere inside or between the writes that follow.
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 3000);
        while (std::chrono::steady_clock::now() < until) {
        }
        child.kill();

        int32_t now = 0;
        ASSERT_NO_THROW(now = counterOnDisk()) << round;
        EXPECT_GE(now, last) << round;
        last = now;
    }
}

// A key file is replaced as a whole: a writer killed at any moment leaves
// the old content or the new one, never a mix or an empty file.
TEST(RdhDiskCrash, AKilledWriterLeavesTheOldOrTheNewFile)
{
    ZsTest::TempDir dir;
    ZsTest::ScriptedCallbacks host;
    ZsTest::RdhKeyFileOptions options;
    options.iterationCount = 100; // opening a file 200 times stays quick
    const ZsTest::RdhKeyFile file = ZsTest::writeRdhKeyFile(dir.path() / "user.key", options);
    ZsTest::RdhMediumWithCompanions writer;
    killWritersOf([&] { return counterOnDisk(file, host); },
                  [&] {
                      writer = ZsTest::makeRdhMediumWithCompanions(ZsTest::RdhKind::Rdh2, file.path,
                                                                   host.container());
                      host.answerPin(options.password);
                      writer.medium->start();
                      const auto key = KeyIdentifier::create(KeyType::UserSigning, file.account);
                      return [&writer, key](int32_t counter) {
                          writer.counter->setSignatureCounter(*key, counter);
                      };
                  });
}

TEST(RdhDiskCrash, AKilledWriterLeavesTheOldOrTheNewRdh1File)
{
    ZsTest::TempDir dir;
    ZsTest::ScriptedCallbacks host;
    const ZsTest::Rdh1KeyFile file = ZsTest::writeRdh1KeyFile(dir.path() / "user.rdh1");
    BankingAccount account;
    account.setBankReference(1);
    const auto key = KeyIdentifier::create(KeyType::UserSigning, account);
    const auto open = [&] {
        CallBackContainer callbacks = host.container();
        auto factory = Rdh1DiskFactory::create(file.path.u16string(), callbacks,
                                               ZsTest::rdh1TestMacKeyConstant());
        host.answerPin(file.options.password);
        host.answerPin(file.options.userId.toStdString());
        factory->getMedia()->start();
        return factory;
    };
    HeapObjectPtr<Rdh1DiskFactory> writer;
    killWritersOf([&] { return open()->getSignatureCountManager()->getSignatureCounter(*key); },
                  [&] {
                      writer = open();
                      return [&writer, key](int32_t counter) {
                          writer->getSignatureCountManager()->setSignatureCounter(*key, counter);
                      };
                  });
}

} // namespace
