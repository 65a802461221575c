#pragma once

#include "Common/Values/ByteArray.h"
#include "RdhDisk/RsaPrivateKey.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The Java peer over HBCI4Java (tools/hbcipeer): MDC-2, the retail MAC and
// Triple-DES of an implementation that shares no code with ours, and the
// independent check of a whole RDH-1 key file.
namespace HbciPeer {

struct Run {
    int exitCode = -1;
    std::string output;
};

// Runs the peer with these arguments.
Run run(const std::vector<std::string>& arguments);

SecurityApi::ByteArray mdc2(const SecurityApi::ByteArray& data);
SecurityApi::ByteArray retailMac(const SecurityApi::ByteArray& key,
                                 const SecurityApi::ByteArray& data);
// Two-key Triple-DES-CBC, zero start vector, no padding.
SecurityApi::ByteArray tripleDesEncrypt(const SecurityApi::ByteArray& key,
                                        const SecurityApi::ByteArray& data);
SecurityApi::ByteArray tripleDesDecrypt(const SecurityApi::ByteArray& key,
                                        const SecurityApi::ByteArray& data);

// HBCI4Java's "ISO9796p1" signature of the data with RIPEMD-160 under the
// CRT parts of the key, and its check of a signature with a public key.
SecurityApi::ByteArray iso9796p1Sign(const SecurityApi::RsaPrivateKey& key,
                                     const SecurityApi::ByteArray& data);
bool iso9796p1Verify(const SecurityApi::ByteArray& modulus, const SecurityApi::ByteArray& exponent,
                     const SecurityApi::ByteArray& data, const SecurityApi::ByteArray& signature);

// What the peer found in an RDH-1 key file: its "name=value" lines by name
// ("keyName", "fileMac", "ring 1 mac", "ring 1 key 0 checksum", ...) and
// whether every check held.
struct Rdh1Check {
    bool allOk = false;
    std::map<std::string, std::string> values;
    std::vector<std::string> lines;
};

// The password and the user id as the file holds them: Windows-1252 bytes.
Rdh1Check checkRdh1File(const std::filesystem::path& file, const SecurityApi::ByteArray& password,
                        const SecurityApi::ByteArray& userId,
                        const SecurityApi::ByteArray& macKeyConstant);

// The chipTAN challenge HBCI4Java renders for HHD "1.3" or "1.4" (upper-case
// hexadecimal).
std::string flickerCode(const std::string& version, const std::string& startCode,
                        const std::string& data1, const std::string& data2,
                        const std::string& data3);
// HBCI4Java's ChipTanCardService asks the PC/SC reader of this name for the
// TAN of the challenge (through the pcscd that the test process sees).
Run chipTanTan(const std::string& reader, const SecurityApi::ByteArray& challenge);
// What HBCI4Java's RSACardService reads of the BDB card in the reader: the
// "name=value" lines of bank entry `index` (from 0) by name ("cid",
// "bankCode", "sigId", ...) and its "key ..." lines.
struct RsaCardRead {
    Run run;
    std::map<std::string, std::string> values;
    std::vector<std::string> keys;
};
RsaCardRead rsaCard(const std::string& reader, int index);

// HBCI4Java's DDVCardService1 on the DES type-1 card in the PC/SC reader of
// this name: the PIN verified first (unless empty), then each operation of
// the peer's "ddv1" command in turn; its "name=value" lines by name.
struct DdvRun {
    Run run;
    std::map<std::string, std::string> values;
};
DdvRun ddvCard1(const std::string& reader, const std::string& pin,
                const std::vector<std::string>& operations);

} // namespace HbciPeer
