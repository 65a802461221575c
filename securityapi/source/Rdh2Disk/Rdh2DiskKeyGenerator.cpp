/*
 * Ties the shared key generator to the RDH-2 medium, adding no behaviour.
 */
#include "Rdh2Disk/Rdh2DiskKeyGenerator.h"

namespace SecurityApi {

Rdh2DiskKeyGenerator::Rdh2DiskKeyGenerator(Rdh2Disk* medium) : RdhDiskKeyGenerator(medium) {}

Rdh2DiskKeyGenerator::~Rdh2DiskKeyGenerator() = default;

} // namespace SecurityApi
