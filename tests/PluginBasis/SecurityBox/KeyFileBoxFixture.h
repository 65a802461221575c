/*
 * Makes HBCI and EBICS key-file boxes whose media come from recording makers, so that a test sees
 * what a box asked for and still gets a working RDH medium. hbciBox and ebicsBox hand the box the
 * result of makers(); when the box calls a maker, the call is added to `calls`, and the private
 * make() builds the factory and keeps it in `lastFactory`. The makers hold a pointer to the
 * fixture, which must outlive their use. They read `equip` and `substitute` when called, so a test
 * sets these before the box asks for its medium.
 */
#pragma once

#include "SecurityBoxTestBase.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "SecurityBox/KeyFileMediaFactories.h"
#include "SecurityBox/SoftSecurityBoxEBICS.h"
#include "SecurityBox/SoftSecurityBoxFactory.h"
#include "SecurityBox/SoftSecurityBoxHBCI.h"
#include "support/FakeMediaCompanions.h"
#include "support/RdhKeyFileMaker.h"
#include "support/RdhTestMediaFactory.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ZsTest {

// What the box asked a maker for.
struct MakerCall {
    std::string kind; // "rdh1", "rdh2", "rdh10", "rdh2Ebics", "pkcs12", "pkcs12File2"
    std::string path;
    // Both flags are filled in by the rdh2 and rdh10 makers. The other makers leave them false,
    // even rdh2Ebics, which makes its factory with the relaxed password rule.
    bool rawSignatureValue = false;
    bool relaxedPassword = false;
    // The two lengths are filled in by the rdh2Ebics maker and stay 0 in the calls of the others.
    uint16_t authenticationKeyLength = 0;
    uint16_t signatureKeyLength = 0;
    // Filled in by both PKCS#12 makers; default settings in the calls of the others.
    ZeroradaRudazazUdozar::Pkcs12MediumSettings pkcs12;
};

// Leaves the flags, lengths and settings at their defaults; the maker that records the call adds
// what it was given.
inline MakerCall makerCall(const char* kind, const std::string& path)
{
    MakerCall call;
    call.kind = kind;
    call.path = path;
    return call;
}

// Key-file boxes over the library's RDH media with the test factory: each
// maker records its call and makes an RdhTestMediaFactory (the RDH-1 and
// PKCS#12 makers refuse; Pkcs12FileBoxTest runs the library's PKCS#12
// maker). `equip` installs signer and verifier in every new factory;
// `substitute`, when set, makes the factory instead (for example a fake
// medium).
class KeyFileBoxFixture : public SecurityBoxTestBase {
protected:
    using SecurityMethod = ZeroradaRudazazUdozar::SecurityMethod;
    using InputParameters = ZeroradaRudazazUdozar::InputParameters;
    using FactoryPtr = ZeroradaRudazazUdozar::KeyFileMediaFactories::FactoryPtr;
    template <class T> using Ptr = SecurityApi::HeapObjectPtr<T>;

    ZeroradaRudazazUdozar::KeyFileMediaFactories makers()
    {
        ZeroradaRudazazUdozar::KeyFileMediaFactories made;
        made.rdh1 = [this](const std::u16string& path, const SecurityApi::CallBackContainer&) {
            // Recorded before the refusal, so a test finds the call in `calls` although the box
            // gets an exception. The UTF-16 path goes through a filesystem path, so that it
            // compares with the path.string() given to the box.
            calls.push_back(makerCall("rdh1", std::filesystem::path(path).string()));
            return refuse();
        };
        made.rdh2 = [this](const std::u16string& path, const SecurityApi::CallBackContainer& cb,
                           bool raw, bool relaxed) {
            MakerCall call = makerCall("rdh2", std::filesystem::path(path).string());
            call.rawSignatureValue = raw;
            call.relaxedPassword = relaxed;
            calls.push_back(call);
            return make(RdhKind::Rdh2, std::filesystem::path(path), cb, relaxed);
        };
        made.rdh10 = [this](const std::u16string& path, const SecurityApi::CallBackContainer& cb,
                            bool raw, bool relaxed) {
            MakerCall call = makerCall("rdh10", std::filesystem::path(path).string());
            call.rawSignatureValue = raw;
            call.relaxedPassword = relaxed;
            calls.push_back(call);
            return make(RdhKind::Rdh10, std::filesystem::path(path), cb, relaxed);
        };
        made.rdh2Ebics = [this](const SecurityApi::DiskFile& diskFile,
                                const SecurityApi::CallBackContainer& cb, uint16_t auth,
                                uint16_t sig) {
            MakerCall call = makerCall("rdh2Ebics", diskFile.getFileName());
            call.authenticationKeyLength = auth;
            call.signatureKeyLength = sig;
            calls.push_back(call);
            // The EBICS maker gets no flag for the password rule from the box; the factory is made
            // with the relaxed one.
            return make(RdhKind::Rdh2Ebics, diskFile.getFileName(), cb, true);
        };
        made.pkcs12 = [this](const SecurityApi::DiskFile& diskFile,
                             const SecurityApi::CallBackContainer&,
                             const ZeroradaRudazazUdozar::Pkcs12MediumSettings& given) {
            MakerCall call = makerCall("pkcs12", diskFile.getFileName());
            call.pkcs12 = given;
            calls.push_back(call);
            return refuse();
        };
        made.pkcs12File2 = [this](const SecurityApi::DiskFile& diskFile,
                                  const SecurityApi::CallBackContainer&,
                                  const ZeroradaRudazazUdozar::Pkcs12MediumSettings& given) {
            MakerCall call = makerCall("pkcs12File2", diskFile.getFileName());
            call.pkcs12 = given;
            calls.push_back(call);
            return refuse();
        };
        return made;
    }

    // The default method is an empty one, with which the box goes by the method of the file.
    // Without parameters the box gets a null pointer, not an empty set.
    Ptr<ZeroradaRudazazUdozar::SoftSecurityBoxHBCI>
    hbciBox(int32_t mediumKind, const std::filesystem::path& path,
            SecurityMethod method = SecurityMethod(), bool annexACorrection = true,
            bool noBankKeys = false, Ptr<InputParameters> parameters = nullptr)
    {
        return SecurityApi::makeHeapObject<ZeroradaRudazazUdozar::SoftSecurityBoxHBCI>(
            method, ZeroradaRudazazUdozar::SignatureKindAuthentication, nullptr, path.string(),
            logger, mediumKind, noBankKeys, parameters, annexACorrection, makers());
    }

    // Mind the order of the defaulted arguments: here the parameters come before noBankKeys, in
    // hbciBox after it. The Annex A correction is fixed to true.
    Ptr<ZeroradaRudazazUdozar::SoftSecurityBoxEBICS>
    ebicsBox(int32_t mediumKind, const std::filesystem::path& path,
             SecurityMethod method = SecurityMethod(), Ptr<InputParameters> parameters = nullptr,
             bool noBankKeys = false)
    {
        return SecurityApi::makeHeapObject<ZeroradaRudazazUdozar::SoftSecurityBoxEBICS>(
            method, ZeroradaRudazazUdozar::SignatureKindAuthentication, nullptr, path.string(),
            logger, mediumKind, noBankKeys, parameters, true, makers());
    }

    static Ptr<InputParameters>
    parameters(std::initializer_list<std::pair<std::string, std::string>> values)
    {
        Ptr<InputParameters> made = SecurityApi::makeHeapObject<InputParameters>();
        for (const auto& [name, value] : values) {
            made->set(name, value);
        }
        return made;
    }

    // The kind argument replaces the one in the options. Each call overwrites `file`, and with the
    // default name also the file on disk, so a test that needs two files gives them names and
    // keeps the first one's keys itself.
    std::filesystem::path keyFile(RdhKind kind, const std::string& name = "user.key",
                                  RdhKeyFileOptions options = {})
    {
        options.kind = kind;
        file = writeRdhKeyFile(dir.path() / name, options);
        return file.path;
    }

    TempDir dir;
    RdhKeyFile file;
    // In the order in which the box called the makers, refused calls included.
    std::vector<MakerCall> calls;
    // Runs on each new RdhTestMediaFactory before the box receives it; a factory from `substitute`
    // does not pass through it.
    std::function<void(RdhTestMediaFactory&)> equip;
    std::function<FactoryPtr(const SecurityApi::CallBackContainer&)> substitute;
    // The last factory a maker made; this reference may outlive the box.
    FactoryPtr lastFactory;

private:
    FactoryPtr make(RdhKind kind, const std::filesystem::path& path,
                    const SecurityApi::CallBackContainer& callbacks, bool relaxed)
    {
        FactoryPtr made;
        if (substitute) {
            made = substitute(callbacks);
        } else {
            // Kept in its concrete type until `equip` has run, since that takes an
            // RdhTestMediaFactory; the assignment to `made` then turns it into the general
            // pointer.
            auto factory =
                SecurityApi::makeHeapObject<RdhTestMediaFactory>(kind, path, callbacks, relaxed);
            if (equip) {
                equip(*factory);
            }
            made = factory;
        }
        lastFactory = made;
        return made;
    }

    // Does not return, but its declared type gives the refusing lambdas the same return type as
    // those that make a factory.
    static FactoryPtr refuse()
    {
        throw SecurityApi::NotSupportedException("not in this test", __LINE__, "KeyFileBoxFixture");
    }
};

} // namespace ZsTest
