#include "SecurityBox/KeyFileMediaFactories.h"

#include "Common/NotSupportedException.h"
#include "Common/Raise.h"
#include "Rdh10Disk/Rdh10DiskFactory.h"
#include "Rdh2Disk/Rdh2DiskFactory.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsFactory.h"

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SecurityBox/KeyFileMediaFactories"};

using FactoryPtr = KeyFileMediaFactories::FactoryPtr;

} // namespace

// The RDH-1 medium is not part of this build: an RDH-1 file is refused
// before it is opened or created.
FactoryPtr makeRdh1DiskFactory(const std::u16string&, const SecurityApi::CallBackContainer&)
{
    SecurityApi::raise<SecurityApi::NotSupportedException>(kSource,
                                                           "RDH-1 key files are not supported");
}

// Rdh2DiskFactory(path, callbacks, rawSignatureValue, relaxedPassword).
FactoryPtr makeRdh2DiskFactory(const std::u16string& path,
                               const SecurityApi::CallBackContainer& callbacks,
                               bool rawSignatureValue, bool relaxedPassword)
{
    SecurityApi::CallBackContainer copy = callbacks;
    return SecurityApi::Rdh2DiskFactory::create(path, copy, rawSignatureValue ? 1 : 0,
                                                relaxedPassword);
}

// Rdh10DiskFactory(path, callbacks, rawSignatureValue, relaxedPassword).
FactoryPtr makeRdh10DiskFactory(const std::u16string& path,
                                const SecurityApi::CallBackContainer& callbacks,
                                bool rawSignatureValue, bool relaxedPassword)
{
    SecurityApi::CallBackContainer copy = callbacks;
    return SecurityApi::Rdh10DiskFactory::create(path, copy, rawSignatureValue ? 1 : 0,
                                                 relaxedPassword);
}

// Rdh2DiskEbicsFactory(file, callbacks, authenticationKeyLength,
// signatureKeyLength).
FactoryPtr makeRdh2DiskEbicsFactory(const SecurityApi::DiskFile& file,
                                    const SecurityApi::CallBackContainer& callbacks,
                                    uint16_t authenticationKeyLength, uint16_t signatureKeyLength)
{
    SecurityApi::CallBackContainer copy = callbacks;
    return SecurityApi::Rdh2DiskEbicsFactory::create(file, copy, authenticationKeyLength,
                                                     signatureKeyLength);
}

FactoryPtr makePkcs12FileFactory(const SecurityApi::DiskFile&,
                                 const SecurityApi::CallBackContainer&, const Pkcs12MediumSettings&)
{
    SecurityApi::raise<SecurityApi::NotSupportedException>(kSource,
                                                           "PKCS#12 key files are not supported");
}

FactoryPtr makePkcs12File2Factory(const SecurityApi::DiskFile&,
                                  const SecurityApi::CallBackContainer&,
                                  const Pkcs12MediumSettings&)
{
    SecurityApi::raise<SecurityApi::NotSupportedException>(
        kSource, "PKCS#12 key files with four key stores are not supported");
}

const KeyFileMediaFactories& libraryKeyFileMediaFactories()
{
    static const KeyFileMediaFactories makers{
        &makeRdh1DiskFactory,      &makeRdh2DiskFactory,   &makeRdh10DiskFactory,
        &makeRdh2DiskEbicsFactory, &makePkcs12FileFactory, &makePkcs12File2Factory,
    };
    return makers;
}

} // namespace ZeroradaRudazazUdozar
