/*
 * Binds the RDH-10 key entry and connection data types to the shared bank access template.
 */
#pragma once

#include "Rdh10Disk/Rdh10DiskFileBankConnectionData.h"
#include "Rdh10Disk/Rdh10DiskFileKeyEntry.h"
#include "RdhDisk/RdhDiskFileBankConnection.h"

namespace SecurityApi {

// A bank access ("KV") of an RDH-10 key file.
class Rdh10DiskFileBankConnection
    : public RdhDiskFileBankConnection<Rdh10DiskFileKeyEntry, Rdh10DiskFileBankConnectionData> {
public:
    // Has to be named, since the declared copy constructor suppresses the implicit one.
    Rdh10DiskFileBankConnection() = default;
    // With copying and the destructor declared, no move is generated, so moving copies.
    Rdh10DiskFileBankConnection(const Rdh10DiskFileBankConnection&) = default;
    Rdh10DiskFileBankConnection& operator=(const Rdh10DiskFileBankConnection&) = default;
    ~Rdh10DiskFileBankConnection() override;
};

} // namespace SecurityApi
