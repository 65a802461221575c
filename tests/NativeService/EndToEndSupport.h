#pragma once

// What the tests that drive the shipped `nativehost` share: the host behind
// pipes with the settings of a sandbox, the reading of a run up to its
// posted result, and the bank's side played with the openssl program.

#include "nmdriver/NativeMessagingDriver.h"

#include "Common/Values/ByteArray.h"
#include "support/RsaKeyMaker.h"
#include "support/ScopedEnvironment.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace NativeServiceTest {

using Fields = std::map<std::string, std::string>;

// Replaces the current user's settings file with these lines under the
// product's key.
void writeUserSettings(const ZsTest::SettingsSandbox& settings, const std::string& lines);

// The program behind pipes, as the browser starts it, with its standard
// error in a file of the sandbox's folder.
std::unique_ptr<ZsTools::NativeMessagingDriver>
startHost(const ZsTest::SettingsSandbox& settings,
          const std::string& program = ZS_NATIVEHOST_PROGRAM);

// Closes the host's input, reads what it still sends and expects it to exit
// with code 0.
void finishHost(ZsTools::NativeMessagingDriver& driver);

// Waits until the host ends by itself, its input left open or closed as it
// is, for at most `watchdog`, far above any honest run: one still running
// then is killed by its process id and fails the test. What it sent before
// its end stays to be read with receive().
ZsTools::ExitStatus awaitHostEnd(ZsTools::NativeMessagingDriver& driver,
                                 std::chrono::milliseconds watchdog);

// The last line of the text that is not empty.
std::string lastLine(const std::string& text);

// How a run ended: the posted result, or the page that stopped it.
struct RunEnd {
    bool posted = false;
    Fields result;
    Json::Value page;
};

// Reads the host's messages until the result is posted, handing each page
// (the data of a "setControls" message) to `answer`, which clicks on it or
// not and tells whether the run goes on; the page it stops at ends the run.
RunEnd readRun(ZsTools::NativeMessagingDriver& driver,
               const std::function<bool(const Json::Value& page)>& answer);

// Reads a run on a key file as readRun does, up to a page with Retry; status
// pages, which show no button, are passed over. Each key-file page is
// confirmed after `keyFilePage` has seen it with its number (from 1), and
// the n-th page with an edit box gets password(n) typed, or stops the run
// when that gives none.
RunEnd readKeyFileRun(
    ZsTools::NativeMessagingDriver& driver,
    const std::function<std::optional<std::string>(int passwordPage)>& password,
    const std::function<void(int number, const Json::Value& page)>& keyFilePage = nullptr);

// Starts the run on a key file of the page with these parameters in the
// started host, reads it to its end (readKeyFileRun) and lets the host end.
RunEnd
runOnKeyFile(ZsTools::NativeMessagingDriver& driver,
             const std::map<std::string, std::string>& parameters,
             const std::function<std::optional<std::string>(int passwordPage)>& password,
             const std::function<void(int number, const Json::Value& page)>& keyFilePage = nullptr);

// The parameters of a bank's page of that type for a run in that mode (none
// when empty) on the account of the test key files: country "280", bank
// code "12345678", user "USER1"; the result goes to the bank's address.
std::map<std::string, std::string> bankPage(const std::string& type, const std::string& mode);

// Runs of the shipped host in a settings sandbox whose trace file the test
// reads, with a folder for the test's files and the page's parameters.
class HostTest : public ::testing::Test {
protected:
    std::string trace() const;

    ZsTest::SettingsSandbox settings;
    ZsTest::TempDir dir;
    std::filesystem::path traceFile = settings.folder() / "trace.txt";
    std::map<std::string, std::string> parameters;
};

// The stub folder, then the folders of PATH that hold no `lp`: the host's
// print chooser then offers only the PostScript file.
std::string pathWithoutLp(const std::filesystem::path& stubs);

// The button of the page with that type name ("button1" ...), empty when
// none.
std::string buttonNamed(const Json::Value& page, const std::string& name);

// What the user does on a page: the button to press (by its type name),
// what is typed and, on a page with a combo box, the entry chosen (none
// below 0); an empty button waits for the next page.
struct Answer {
    std::string button;
    std::string typed;
    int chosenEntry = -1;
};

// How a run ended, with the pages it showed that have buttons, in order.
struct PagedRunEnd : RunEnd {
    std::vector<Json::Value> pages;
};

// The key files (".key", or files of another extension) in the folder.
std::vector<std::filesystem::path> keyFilesIn(const std::filesystem::path& folder,
                                              const std::string& extension = ".key");
// A folder as a test compares it before and after a run: each entry's name
// with its bytes, or with the target a symbolic link names; sorted.
std::vector<std::string> folderListing(const std::filesystem::path& folder);
// The names of a listing's entries (without the bytes), one per line, for a
// failure message; "(empty)" for none.
std::string listedNames(const std::vector<std::string>& listing);

// Which file a path names, as a test compares it before and after a run:
// bytes written back in place of a replaced file leave the same listing, but
// not the same identity. Follows a symbolic link; a path that names no file
// has `exists` false and zero for the rest.
struct FileIdentity {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};
FileIdentity fileIdentity(const std::filesystem::path& path);
void PrintTo(const FileIdentity& identity, std::ostream* out);

// The identity of each entry of a folder by its name: of the entry itself,
// so a symbolic link has its own, not its target's.
std::map<std::string, FileIdentity> folderIdentities(const std::filesystem::path& folder);

// Runs of the shipped host that answer its pages as a user does, with the
// print chooser (zenity) stubbed on PATH to pick the PostScript file
// `printFile`, no `lp` and a display named.
class PagedHostTest : public HostTest {
protected:
    PagedHostTest();

    // Starts the host with the page and answers every page that has
    // buttons, until the result is posted or no answer is known.
    PagedRunEnd run(const std::function<Answer(const Json::Value&)>& answer);

    ZsTest::TempDir tools;
    ZsTest::ScopedEnvironment path{"PATH", pathWithoutLp(tools.path())};
    ZsTest::ScopedEnvironment display{"DISPLAY", ":42"};
    ZsTest::ScopedEnvironment wayland{"WAYLAND_DISPLAY", std::nullopt};
    std::filesystem::path printFile = dir.path() / "print.ps";
};

std::string b64(const std::string& bytes);
std::string b64(const SecurityApi::ByteArray& bytes);
std::string unb64(const std::string& text);

// Writes the bytes to the file, replacing it, and gives its path.
std::string writeFile(const std::filesystem::path& path, const std::string& bytes);

// The machine-wide lines that name the deployment's issuer of the
// certificates in PKCS#12 key files: its PKCS#1 key in Base64, name, e-mail.
std::string issuerSettings(const ZsTest::TestRsaKey& issuer, const std::string& name);
// The machine-wide settings a set-up on any key-file medium needs: the
// issuer "Zantrel Test CA" and the RDH-1 MAC key constant of the test files.
std::string keyFileMachineSettings(const ZsTest::TestRsaKey& issuer);

std::string digest(const EVP_MD* md, const std::string& data);
std::string sha256(const std::string& data);

// The ISO/IEC 9796-2 frame 60 00 .. 01 <8 bytes> H BC of a modulus length.
std::string iso9796Block(size_t length, const std::string& hash);

// The text the bank signs over the page's parameters: of a run, and of an
// init run.
std::string signedParameterText(const std::map<std::string, std::string>& parameters);
std::string initSignedParameterText(const std::map<std::string, std::string>& parameters);

// The bank's signatures made with its private key in that PEM file: X002 as
// PKCS#1 v1.5 over SHA-256, HBCI RDH-2 as ISO 9796-2 over RIPEMD-160.
std::string x002Signature(const std::string& keyPem, const std::string& text);
std::string iso9796Signature(const std::string& keyPem, size_t modulusLength,
                             const std::string& text);

// The public key, PEM, of a private key in PEM.
std::string publicKeyPem(const std::string& privateKeyPem);

// Write the key's private key (unencrypted PKCS#8) or its public key, PEM,
// to the file and give its path.
std::string writePrivateKeyPem(const std::filesystem::path& path, const ZsTest::TestRsaKey& key);
std::string writePublicKeyPem(const std::filesystem::path& path, const ZsTest::TestRsaKey& key);

// Whether `openssl pkeyutl -verify` takes the signature over the hash value
// with SHA-256 for the public key in that PEM file: PKCS#1 v1.5, or PSS
// with a 32-byte salt. The signature goes to a file in `folder`.
bool opensslVerifies(const std::string& publicKeyFile, const std::string& hash,
                     const std::string& signature, bool pss, const std::filesystem::path& folder);

// Every friendly name that `openssl pkcs12` prints, in its order.
std::vector<std::string> friendlyNames(const std::string& listing);

// The PEM block (between the marks) that follows the bag attribute
// "friendlyName: <name>" in what `openssl pkcs12` prints; empty when none.
std::string pemAfterFriendlyName(const std::string& listing, const std::string& name,
                                 const std::string& label);

// One bag of an `openssl pkcs12 -info` listing: its friendly name (empty
// when it has none) and its certificate.
struct Bag {
    std::string friendlyName;
    std::string certificate;
};

// The bags of the listing that hold a certificate.
std::vector<Bag> bagsIn(const std::string& listing);

// Upper-case hexadecimal of the bytes without leading zeros, as
// `openssl rsa -modulus` prints a modulus.
std::string upperHex(const std::string& bytes);

// "Modulus=<upper-case hex>" as openssl prints a modulus.
std::string modulusLine(const SecurityApi::ByteArray& modulus);

// The modulus line of a certificate as openssl prints it.
std::string certificateModulus(const std::string& pem);

} // namespace NativeServiceTest
