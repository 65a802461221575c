/*
 * Runs a certificate-store mode end to end: parameters collected in a map are signed with a bank
 * test key, handed to createPluginMain and started against a recording GUI and recording HTTP
 * services. A test changes the map with set, calls start, presses buttons on gui and then reads
 * postedFields or traceText. The map, http and runLogger carry over from one start to the next,
 * while start replaces gui and main, so a test with several runs renews the recorders it counts or
 * searches.
 */
#pragma once

#include "../SecurityBox/CertificateStoreFixture.h"
#include "Core/PluginMain.h"
#include "Core/PluginMainFactory.h"
#include "Core/Tools.h"
#include "Signing/VerifyProcessor.h"
#include "support/CertificateMaker.h"
#include "support/RecordingGui.h"
#include "support/RecordingHttpServices.h"
#include "support/RsaKeyMaker.h"
#include "support/SettingsSandbox.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ZsTest {

// A run of a certificate-store mode through the main factory with the
// recording dialog: the user's store, a bank with a certificate under the
// deployment's root, and the page's parameters signed by the bank.
class SystemStoreModeFixture : public CertificateStoreFixture {
protected:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    SystemStoreModeFixture()
    {
        // Subject and issuer share this name and key, which makes the root self-signed; the bank
        // certificate below names the same pair as its issuer.
        const NameEntries rootName = {{NID_commonName, "Root"}};
        CertificateTerms authority;
        authority.authority = true;
        settings.writeMachineFile(
            "[Software\\Quenor\\Zantrel-Sign]\nBankRootCertificate=" +
            ZeroradaRudazazUdozar::Tools::byteArrayToBase64(makeCertificate(
                root.openssl.get(), rootName, root.openssl.get(), rootName, authority)) +
            "\n");
        bankCertificate = ZeroradaRudazazUdozar::Tools::byteArrayToBase64(makeCertificate(
            bank.openssl.get(), {{NID_commonName, "Bank"}}, root.openssl.get(), rootName));
        set("Type", "application/x-quenor-sealkit-ebics-software");
        set("MediumType", "system");
        set("ReturnURL", "https://bank.example/return");
        set("ReturnTarget", "result");
        set("CountryCode", "280");
        set("BankCode", "12030000");
        set("BankSignKeyCertificate", bankCertificate);
    }

    void set(const std::string& name, const std::string& value) { params[name] = value; }

    // The parameters as the page sends them: the bank signs them last
    // (X001: PKCS#1 v1.5 over SHA-1).
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::InputParameters> signedParameters() const
    {
        // Each call builds a fresh object and leaves params without the computed signature, so a
        // parameter changed between two starts is signed anew.
        auto input = SecurityApi::makeHeapObject<ZeroradaRudazazUdozar::InputParameters>();
        for (const auto& [name, value] : params) {
            input->set(name, value);
        }
        // The signed text differs by mode: exactly "init" takes the initialisation text, any other
        // value or a missing Mode the ordinary one.
        const bool init = params.count("Mode") != 0 && params.at("Mode") == "init";
        const SecurityApi::ByteArray text =
            init ? ZeroradaRudazazUdozar::VerifyProcessor::buildInitSignedParameterText(nullptr,
                                                                                        input)
                 : SecurityApi::ByteArray(
                       ZeroradaRudazazUdozar::VerifyProcessor::buildSignedParameterText(nullptr,
                                                                                        input));
        // A signature a test has set itself is kept, which is how a wrong one reaches the mode.
        if (input->get("BankSignature").empty()) {
            input->set("BankSignature", ZeroradaRudazazUdozar::Tools::byteArrayToBase64(
                                            opensslSign(bank, text, EVP_sha1(), false)));
        }
        return input;
    }

    // Creates the mode and starts it; the first page is then shown.
    void start()
    {
        auto input = signedParameters();
        gui = RecordingGui::create(input);
        gui->setSize(400, 300);
        main = ZeroradaRudazazUdozar::createPluginMain(input, runLogger);
        ASSERT_TRUE(main);
        main->startPlugin(http.startData(gui));
    }

    // Expects exactly one post since http was last replaced. The expectation does not stop the
    // test, so an empty list yields no fields instead of reading back() of nothing.
    Fields postedFields() const
    {
        EXPECT_EQ(http.posts().size(), 1u);
        return http.posts().empty() ? Fields() : formFields(http.posts().back().data);
    }

    // Gives the first match; the marker keeps a missing field apart from one posted with an empty
    // value.
    static std::string field(const Fields& fields, const std::string& name)
    {
        for (const auto& [key, value] : fields) {
            if (key == name) {
                return value;
            }
        }
        return "<absent>";
    }

    std::string traceText() const { return runLogger->getTraceText(); }

    SettingsSandbox settings;
    const TestRsaKey& root = rsaTestKey(2048);
    // A 1024-bit key gives signatures of 128 bytes, the length the tests use for a wrong one.
    const TestRsaKey& bank = rsaTestKey(1024);
    std::string bankCertificate;
    std::map<std::string, std::string> params;
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::Logger> runLogger =
        SecurityApi::makeHeapObject<ZeroradaRudazazUdozar::Logger>();
    // Members are destroyed in reverse order, so the references in main and gui are dropped before
    // http goes.
    RecordingHttpServices http;
    SecurityApi::HeapObjectPtr<RecordingGui> gui;
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::PluginMain> main;
};

} // namespace ZsTest
