#pragma once

#include "Common/Objects/ElementVector.h"
#include "Rdh1Disk/Rdh1DiskFileBankConnection.h"

namespace SecurityApi {

// The bank connections of an RDH-1 medium in file order: the n-th record is
// the bank access with bank reference n.
class Rdh1DiskFileBankConnectionContainer : public ElementVector<Rdh1DiskFileBankConnection> {};

} // namespace SecurityApi
