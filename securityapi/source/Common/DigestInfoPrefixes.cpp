/*
 * Builds both prefixes from hex during static initialization, so static initializers in other
 * files must not rely on them.
 */
#include "Common/DigestInfoPrefixes.h"

namespace SecurityApi {

const ByteArray sha1DigestInfoPrefix = ByteArray::fromHex("3021300906052B0E03021A05000414");
const ByteArray sha256DigestInfoPrefix =
    ByteArray::fromHex("3031300D060960864801650304020105000420");

} // namespace SecurityApi
