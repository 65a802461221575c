/*
 * Passes the medium to the shared RDH key generator template and adds no behaviour of its own.
 */
#include "Rdh10Disk/Rdh10DiskKeyGenerator.h"

namespace SecurityApi {

Rdh10DiskKeyGenerator::Rdh10DiskKeyGenerator(Rdh10Disk* medium) : RdhDiskKeyGenerator(medium) {}

Rdh10DiskKeyGenerator::~Rdh10DiskKeyGenerator() = default;

} // namespace SecurityApi
