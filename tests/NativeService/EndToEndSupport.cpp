/*
 * Drives a real host process from a test and supplies the files, keys and signatures it needs. A
 * run starts the host, sends the start event, answers its pages through a callback until the host
 * posts its result or the callback stops, and then closes the input and collects the exit status.
 * The other helpers photograph folders before and after a run, sign and verify with the openssl
 * program as an independent party, and pick apart its text listings.
 */
#include "EndToEndSupport.h"

#include "HostEvents.h"

#include "Core/InputParameters.h"
#include "Core/Tools.h"
#include "Signing/VerifyProcessor.h"
#include "support/OpensslCli.h"
#include "support/Rdh1KeyFileMaker.h"
#include "support/StoreCertificateMaker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <sstream>

#include <sys/stat.h>

namespace NativeServiceTest {

using ZsTools::NativeMessagingDriver;

namespace {

auto inputParameters(const std::map<std::string, std::string>& parameters)
{
    auto input = SecurityApi::makeHeapObject<ZeroradaRudazazUdozar::InputParameters>();
    for (const auto& [name, value] : parameters) {
        input->set(name, value);
    }
    return input;
}

} // namespace

// Replaces the whole user file. The heading comes first so that the given lines belong to that
// section, and the lines bring their own line breaks. The stream is a temporary, so the file is
// closed and complete before the function returns and a host can read it.
void writeUserSettings(const ZsTest::SettingsSandbox& settings, const std::string& lines)
{
    std::filesystem::create_directories(settings.userFile().parent_path());
    std::ofstream(settings.userFile(), std::ios::binary) << "[Software\\Quenor\\Zantrel-Sign]\n"
                                                         << lines;
}

std::unique_ptr<NativeMessagingDriver> startHost(const ZsTest::SettingsSandbox& settings,
                                                 const std::string& program)
{
    NativeMessagingDriver::Options options;
    // One minute is the driver's time-out, so a host that hangs fails the test instead of blocking
    // it.
    options.timeout = std::chrono::milliseconds(60000);
    options.stderrPath = (settings.folder() / "stderr.txt").string();
    return std::make_unique<NativeMessagingDriver>(std::vector<std::string>{program}, options);
}

// Closes the input before waiting, because the end of its input is what tells the host to stop.
// The remaining messages are read until there are none, so that the host cannot block on a full
// pipe while the test waits for its exit.
void finishHost(NativeMessagingDriver& driver)
{
    driver.closeInput();
    while (driver.receive()) {
    }
    const ZsTools::ExitStatus status = driver.waitForExit();
    EXPECT_TRUE(status.isExitCode(0)) << status.describe();
}

// Leaves the input open, unlike finishHost, so the host has to end for another reason. A host that
// overruns the watchdog is recorded as a failure and then killed; the caller still gets an exit
// status and no process stays behind.
ZsTools::ExitStatus awaitHostEnd(NativeMessagingDriver& driver, std::chrono::milliseconds watchdog)
{
    try {
        return driver.process().wait(ZsTools::Clock::now() + watchdog);
    } catch (const ZsTools::DriverError& e) {
        ADD_FAILURE() << "the host did not end by itself within " << watchdog.count()
                      << " ms: " << e.what();
    }
    return driver.process().kill();
}

// Skips empty lines, so "a\nb\n\n" gives "b". A text without any filled line gives an empty
// string.
std::string lastLine(const std::string& text)
{
    std::istringstream lines(text);
    std::string last;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            last = line;
        }
    }
    return last;
}

// Reads until the host posts its result or the callback returns false; in the second case the
// refused page is kept in the result. The callback itself sends the click and returns true to go
// on. The input stays open, so the caller still has to end the host.
RunEnd readRun(NativeMessagingDriver& driver,
               const std::function<bool(const Json::Value& page)>& answer)
{
    RunEnd end;
    while (true) {
        const ZsTools::ReceivedMessage message = driver.receiveMessage();
        const std::string name = message.value["eventName"].asString();
        if (name == "sendHttpPostRequest") {
            end.posted = true;
            end.result = postedFields(message.value);
            return end;
        }
        if (name != "setControls") {
            continue;
        }
        const Json::Value& page = message.value["eventData"];
        if (!answer(page)) {
            end.page = page;
            return end;
        }
    }
}

// Answers the pages of a key-file run through readRun. Status pages are recognised by their hidden
// first button and need no click. Both callbacks get page numbers that start at 1.
RunEnd readKeyFileRun(NativeMessagingDriver& driver,
                      const std::function<std::optional<std::string>(int passwordPage)>& password,
                      const std::function<void(int number, const Json::Value& page)>& keyFilePage)
{
    int keyFilePages = 0;
    int passwordPages = 0;
    return readRun(driver, [&](const Json::Value& page) {
        if (!page["button1"]["visible"].asBool()) {
            return true; // a status page
        }
        // Comes before the password check, so a page that asks for another attempt ends the run
        // and is returned instead of being answered again.
        if (isRetryPage(page)) {
            return false;
        }
        if (isKeyFilePage(page)) {
            if (keyFilePage) {
                keyFilePage(++keyFilePages, page);
            }
            driver.send(buttonClick("button1"));
        } else if (page.isMember("editBox")) {
            const std::optional<std::string> typed = password(++passwordPages);
            // No password means that the test wants to stop here: nothing is clicked, and this
            // page becomes the end of the run.
            if (!typed) {
                return false;
            }
            driver.send(buttonClick("button1", *typed));
        }
        return true;
    });
}

RunEnd runOnKeyFile(NativeMessagingDriver& driver,
                    const std::map<std::string, std::string>& parameters,
                    const std::function<std::optional<std::string>(int passwordPage)>& password,
                    const std::function<void(int number, const Json::Value& page)>& keyFilePage)
{
    driver.send(startPluginEvent(parameters));
    const RunEnd end = readKeyFileRun(driver, password, keyFilePage);
    // Comes after the reading, since closing the input earlier would end the host before it had
    // shown its pages.
    finishHost(driver);
    return end;
}

std::map<std::string, std::string> bankPage(const std::string& type, const std::string& mode)
{
    std::map<std::string, std::string> parameters = {{"Type", type},
                                                     {"ReturnURL", "https://bank.example/return"},
                                                     {"ReturnTarget", "result"},
                                                     {"CountryCode", "280"},
                                                     {"BankCode", "12345678"},
                                                     {"UserID", "USER1"}};
    // An empty mode leaves the parameter out altogether, which differs from sending it with an
    // empty value.
    if (!mode.empty()) {
        parameters["Mode"] = mode;
    }
    return parameters;
}

std::string HostTest::trace() const
{
    return ZsTest::readTestFile(traceFile);
}

std::string b64(const std::string& bytes)
{
    return ZeroradaRudazazUdozar::Tools::base64Encode(bytes);
}

std::string b64(const SecurityApi::ByteArray& bytes)
{
    return ZeroradaRudazazUdozar::Tools::byteArrayToBase64(bytes);
}

std::string unb64(const std::string& text)
{
    return ZeroradaRudazazUdozar::base64Decode(text);
}

std::string writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    ZsTest::writeTestFile(path, bytes);
    return path.string();
}

// Builds a search path on which the system's lp cannot be found, while a stub in the first folder
// still can. With stubs /s and PATH "/a:/b", where /a holds lp, the result is "/s:/b".
std::string pathWithoutLp(const std::filesystem::path& stubs)
{
    std::string path = stubs.string();
    const char* original = std::getenv("PATH");
    const std::string rest = original != nullptr ? original : "";
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find(':', start);
        if (end == std::string::npos) {
            end = rest.size();
        }
        const std::string folder = rest.substr(start, end - start);
        // With an error code, a folder that cannot be examined does not throw; exists then returns
        // false and the folder stays in the path.
        std::error_code error;
        // An empty entry stands for the current folder in PATH, and is dropped.
        if (!folder.empty() &&
            !std::filesystem::exists(std::filesystem::path(folder) / "lp", error)) {
            path += ":" + folder;
        }
        start = end + 1;
    }
    return path;
}

// Turns the name of a button into the id of the control that carries it, as buttonClick expects
// it. Hidden buttons do not count, so an empty result means that the user could not press such a
// button.
std::string buttonNamed(const Json::Value& page, const std::string& name)
{
    for (const char* button : {"button1", "button2", "button3"}) {
        if (page.isMember(button) && page[button]["visible"].asBool() &&
            page[button]["name"].asString() == name) {
            return button;
        }
    }
    return "";
}

// The extension includes its dot, as in ".key". The order is that of the directory and is not
// specified, so callers must not rely on it.
std::vector<std::filesystem::path> keyFilesIn(const std::filesystem::path& folder,
                                              const std::string& extension)
{
    std::vector<std::filesystem::path> keyFiles;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == extension) {
            keyFiles.push_back(entry.path());
        }
    }
    return keyFiles;
}

// Gives one text per entry, name and content together, so comparing two listings with == reveals
// added, removed and changed files alike.
std::vector<std::string> folderListing(const std::filesystem::path& folder)
{
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::filesystem::path& path = entry.path();
        // Asks about the link itself. A link is listed with its target and not opened, so one that
        // points nowhere can be listed too.
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(path))) {
            entries.push_back(path.filename().string() + " -> " +
                              std::filesystem::read_symlink(path).string());
        } else {
            entries.push_back(path.filename().string() + " = " + ZsTest::readTestFile(path));
        }
    }
    // Directory order may differ between two calls; sorting makes equal folders give equal
    // listings.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Tells whether a file was touched even if its content is the same: a file replaced by renaming
// has another inode, and one rewritten in place has a new modification time. Links are followed.
// If stat fails, the result is the empty identity.
FileIdentity fileIdentity(const std::filesystem::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return {};
    }
    return {true, static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
            static_cast<int64_t>(status.st_mtim.tv_sec),
            static_cast<int64_t>(status.st_mtim.tv_nsec)};
}

// Lets the test framework print a readable identity on failure. Nanoseconds are padded to nine
// digits, so 5000 prints as .000005000 and not as .5000.
void PrintTo(const FileIdentity& identity, std::ostream* out)
{
    if (!identity.exists) {
        *out << "no file";
        return;
    }
    *out << "device " << identity.device << ", inode " << identity.inode << ", modified "
         << identity.modifiedSeconds << "." << std::setw(9) << std::setfill('0')
         << identity.modifiedNanoseconds;
}

std::string listedNames(const std::vector<std::string>& listing)
{
    std::string text;
    for (const std::string& entry : listing) {
        // Cuts each entry before its content, which keeps key data out of failure messages. A link
        // entry normally has no " = " and is therefore shown whole with its target.
        text += "  " + entry.substr(0, entry.find(" = ")) + "\n";
    }
    return text.empty() ? "  (empty)\n" : text;
}

// Uses lstat, so a link is described by its own identity and not by that of its target, unlike in
// fileIdentity. An entry that vanishes before it is examined is left out.
std::map<std::string, FileIdentity> folderIdentities(const std::filesystem::path& folder)
{
    std::map<std::string, FileIdentity> identities;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        struct stat status {};
        if (::lstat(entry.path().c_str(), &status) == 0) {
            identities[entry.path().filename().string()] = {
                true, static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
                static_cast<int64_t>(status.st_mtim.tv_sec),
                static_cast<int64_t>(status.st_mtim.tv_nsec)};
        }
    }
    return identities;
}

PagedHostTest::PagedHostTest()
{
    // The stub reads all its input before it answers, so that the host does not write into a
    // closed pipe.
    const std::filesystem::path zenity = tools.path() / "zenity";
    // The print chooser answers with its first row, the PostScript file.
    std::ofstream(zenity) << "#!/bin/sh\nwhile read -r line; do :; done\necho 1\n";
    // A newly written file is not executable. The temporary stream above is already closed here,
    // which matters because a program still open for writing cannot be started.
    std::filesystem::permissions(zenity, std::filesystem::perms::owner_all);
}

PagedRunEnd PagedHostTest::run(const std::function<Answer(const Json::Value&)>& answer)
{
    std::unique_ptr<ZsTools::NativeMessagingDriver> driver = startHost(settings);
    driver->send(startPluginEvent(parameters));
    PagedRunEnd end;
    // Only the base part is assigned. The callback fills end.pages while readRun is working, and
    // assigning a whole new object would lose those pages.
    static_cast<RunEnd&>(end) = readRun(*driver, [&](const Json::Value& page) {
        if (!page["button1"]["visible"].asBool()) {
            return true; // a status page
        }
        // Recorded before the answer is asked for, so a page at which the run stops is in the list
        // too.
        end.pages.push_back(page);
        const Answer a = answer(page);
        // No button in the answer, or one that this page does not show, ends the run without a
        // click.
        const std::string button = a.button.empty() ? "" : buttonNamed(page, a.button);
        if (button.empty()) {
            return false;
        }
        Json::Value click = buttonClick(button, a.typed);
        // Zero is a valid choice, the first row; a negative number means that no choice is sent.
        if (a.chosenEntry >= 0) {
            click["eventData"]["comboBoxIndex"] = a.chosenEntry;
        }
        driver->send(click);
        return true;
    });
    finishHost(*driver);
    return end;
}

// Returns the raw digest bytes, not hex. The buffer has the library's maximum size, so it fits
// whichever digest the caller names.
std::string digest(const EVP_MD* md, const std::string& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), out, &length, md, nullptr), 1);
    return std::string(reinterpret_cast<const char*>(out), length);
}

std::string sha256(const std::string& data)
{
    return digest(EVP_sha256(), data);
}

// Writes the issuer's private key as base64 of its DER form, together with the name and e-mail
// address for its certificates.
std::string issuerSettings(const ZsTest::TestRsaKey& issuer, const std::string& name)
{
    // Given a null pointer, the library allocates the buffer itself. It belongs to this function,
    // so the bytes are copied out before it is freed.
    unsigned char* der = nullptr;
    const int length = i2d_PrivateKey(issuer.openssl.get(), &der);
    EXPECT_GT(length, 0);
    // A failed encoding can return a negative length, which would become a huge size if passed on;
    // it gives an empty key instead.
    const std::string bytes(reinterpret_cast<const char*>(der), length > 0 ? length : 0);
    OPENSSL_free(der);
    return "[Software\\Quenor\\Zantrel-Sign]\nPkcs12IssuerKey=" + b64(bytes) +
           "\nPkcs12IssuerName=" + name + "\nPkcs12IssuerEmail=ca@example.org\n";
}

std::string keyFileMachineSettings(const ZsTest::TestRsaKey& issuer)
{
    // The constant can simply be appended because issuerSettings ends with a line break and its
    // only section is still open.
    return issuerSettings(issuer, "Zantrel Test CA") +
           "Rdh1MacKeyConstant=" + ZsTest::rdh1TestMacKeyConstant().toHexString() + "\n";
}

// Fills a block of the modulus length from both ends. For 128 bytes and a 20-byte hash: 0x60 at 0,
// zeros up to 97, 0x01 at 98, eight fixed bytes at 99 to 106, the hash at 107 to 126 and 0xBC at
// 127. The length must be at least the hash size plus 11, or the positions counted from the end
// would run into the first byte.
std::string iso9796Block(size_t length, const std::string& hash)
{
    std::string block(length, '\0');
    block[0] = '\x60';
    block[length - 10 - hash.size()] = '\x01';
    for (size_t i = 0; i < 8; ++i) {
        // Gives the bytes A5 A4 A7 A6 A1 A0 A3 A2.
        block[length - 9 - hash.size() + i] = static_cast<char>(0xA5 ^ i);
    }
    block.replace(length - 1 - hash.size(), hash.size(), hash);
    block[length - 1] = '\xBC';
    return block;
}

// Lets the production code build the text, so a test signs the same bytes that this code builds
// for the same parameters.
std::string signedParameterText(const std::map<std::string, std::string>& parameters)
{
    return ZeroradaRudazazUdozar::VerifyProcessor::buildSignedParameterText(
        nullptr, inputParameters(parameters));
}

std::string initSignedParameterText(const std::map<std::string, std::string>& parameters)
{
    return ZeroradaRudazazUdozar::VerifyProcessor::buildInitSignedParameterText(
               nullptr, inputParameters(parameters))
        .toStdString();
}

// Takes the path of a key file, not PEM text, because the text to sign already occupies openssl's
// standard input. The result is the raw signature.
std::string x002Signature(const std::string& keyPem, const std::string& text)
{
    return ZsTest::opensslOutput({"dgst", "-sha256", "-sign", keyPem, "-binary"}, text);
}

// The modulus length is in bytes and must be that of the key: without padding, openssl needs a
// block exactly as long as the modulus.
std::string iso9796Signature(const std::string& keyPem, size_t modulusLength,
                             const std::string& text)
{
    // The raw private-key operation: openssl's sign refuses a whole block as
    // input.
    return ZsTest::opensslOutput(
        {"pkeyutl", "-decrypt", "-inkey", keyPem, "-pkeyopt", "rsa_padding_mode:none"},
        iso9796Block(modulusLength, digest(EVP_ripemd160(), text)));
}

// Takes the PEM text itself, which goes in through standard input, unlike the signing helpers that
// take a path.
std::string publicKeyPem(const std::string& privateKeyPem)
{
    return ZsTest::opensslOutput({"pkey", "-pubout"}, privateKeyPem);
}

// Returns the path, ready to be passed to the signing helpers.
std::string writePrivateKeyPem(const std::filesystem::path& path, const ZsTest::TestRsaKey& key)
{
    return writeFile(path, ZsTest::privateKeyPkcs8Pem(key.openssl.get()));
}

std::string writePublicKeyPem(const std::filesystem::path& path, const ZsTest::TestRsaKey& key)
{
    return writeFile(path, publicKeyPem(ZsTest::privateKeyPkcs8Pem(key.openssl.get())));
}

// Takes the finished SHA-256 hash, not the message, since pkeyutl does not hash its input here.
// The hash goes in through standard input, so the signature needs a file; each call overwrites
// sig.bin in the folder. Without pss, openssl's default PKCS#1 v1.5 padding applies.
bool opensslVerifies(const std::string& publicKeyFile, const std::string& hash,
                     const std::string& signature, bool pss, const std::filesystem::path& folder)
{
    const std::string sig = writeFile(folder / "sig.bin", signature);
    std::vector<std::string> arguments = {"pkeyutl", "-verify",     "-pubin",
                                          "-inkey",  publicKeyFile, "-sigfile",
                                          sig,       "-pkeyopt",    "digest:sha256"};
    if (pss) {
        // The salt is as long as the SHA-256 hash, 32 bytes; a signature with another salt length
        // does not verify.
        for (const char* option : {"rsa_padding_mode:pss", "rsa_pss_saltlen:32"}) {
            arguments.insert(arguments.end(), {"-pkeyopt", option});
        }
    }
    return ZsTest::runOpenssl(arguments, hash).exitCode == 0;
}

std::vector<std::string> friendlyNames(const std::string& listing)
{
    std::vector<std::string> names;
    const std::string mark = "friendlyName: ";
    for (size_t at = listing.find(mark); at != std::string::npos; at = listing.find(mark, at)) {
        // Moving past the mark makes the next search find the following name. If the last line has
        // no line break, the name runs to the end of the text.
        at += mark.size();
        names.push_back(listing.substr(at, listing.find('\n', at) - at));
    }
    return names;
}

std::string pemAfterFriendlyName(const std::string& listing, const std::string& name,
                                 const std::string& label)
{
    // The line break belongs to the search, so that "USER1" does not match the line of "USER10".
    const size_t named = listing.find("friendlyName: " + name + "\n");
    if (named == std::string::npos) {
        return "";
    }
    const std::string beginMark = "-----BEGIN " + label + "-----";
    const std::string endMark = "-----END " + label + "-----";
    const size_t begin = listing.find(beginMark, named);
    // If no begin mark was found, this search starts past the end and fails as well, so the check
    // below covers both.
    const size_t end = listing.find(endMark, begin);
    if (begin == std::string::npos || end == std::string::npos) {
        return "";
    }
    return listing.substr(begin, end + endMark.size() - begin) + "\n";
}

// Cuts the listing at each "Bag Attributes" and keeps the pieces that hold a certificate, in their
// order; key bags are dropped. A bag without a friendly name is kept with an empty one.
std::vector<Bag> bagsIn(const std::string& listing)
{
    std::vector<Bag> bags;
    const std::string bagMark = "Bag Attributes";
    const std::string nameMark = "friendlyName: ";
    const std::string beginMark = "-----BEGIN CERTIFICATE-----";
    const std::string endMark = "-----END CERTIFICATE-----";
    for (size_t at = listing.find(bagMark); at != std::string::npos;) {
        const size_t next = listing.find(bagMark, at + 1);
        // For the last bag there is no next mark, and npos as the count takes the rest of the
        // text.
        const std::string text = listing.substr(at, next == std::string::npos ? next : next - at);
        Bag bag;
        const size_t name = text.find(nameMark);
        if (name != std::string::npos) {
            bag.friendlyName =
                text.substr(name + nameMark.size(), text.find('\n', name) - name - nameMark.size());
        }
        const size_t begin = text.find(beginMark);
        const size_t end = text.find(endMark);
        if (begin != std::string::npos && end != std::string::npos) {
            bag.certificate = text.substr(begin, end + endMark.size() - begin) + "\n";
            bags.push_back(bag);
        }
        at = next;
    }
    return bags;
}

// Writes the bytes as one number without leading zeros: 00 0A gives "A", 10 gives "10". Empty
// input and all zeros give "0".
std::string upperHex(const std::string& bytes)
{
    std::string hex;
    // Unsigned, because a negative char would be widened to an int with more than two hex digits.
    for (unsigned char c : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", c);
        hex += pair;
    }
    const size_t first = hex.find_first_not_of('0');
    return first == std::string::npos ? "0" : hex.substr(first);
}

// Uses the prefix that openssl prints, so the line can be compared with the result of
// certificateModulus.
std::string modulusLine(const SecurityApi::ByteArray& modulus)
{
    return "Modulus=" + modulus.toHexString();
}

std::string certificateModulus(const std::string& pem)
{
    std::string line = ZsTest::opensslOutput({"x509", "-noout", "-modulus"}, pem);
    // Removes the line ending. If nothing else is in the line, the search gives npos, adding 1
    // makes it 0, and the whole line is erased.
    line.erase(line.find_last_not_of("\r\n") + 1);
    return line;
}

} // namespace NativeServiceTest
