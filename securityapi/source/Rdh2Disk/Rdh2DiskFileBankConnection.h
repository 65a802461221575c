/*
 * Binds the shared RDH bank access to the RDH-2 key entry and bank-connection data types.
 */
#pragma once

#include "Rdh2Disk/Rdh2DiskFileBankConnectionData.h"
#include "Rdh2Disk/Rdh2DiskFileKeyEntry.h"
#include "RdhDisk/RdhDiskFileBankConnection.h"

namespace SecurityApi {

// A bank access ("KV") of an RDH-2 key file.
class Rdh2DiskFileBankConnection
    : public RdhDiskFileBankConnection<Rdh2DiskFileKeyEntry, Rdh2DiskFileBankConnectionData> {
public:
    // Has to be declared because the copy constructor below suppresses the implicit one.
    Rdh2DiskFileBankConnection() = default;
    // Rdh2DiskEbics::copyBankAccountTo relies on this copy.
    Rdh2DiskFileBankConnection(const Rdh2DiskFileBankConnection&) = default;
    Rdh2DiskFileBankConnection& operator=(const Rdh2DiskFileBankConnection&) = default;
    ~Rdh2DiskFileBankConnection() override;
};

} // namespace SecurityApi
