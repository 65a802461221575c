#include "Upload/UploadGenericMain.h"

#include "SoftModes/OperativeSoftMain.h"
#include "SystemStoreModes/SystemStoreMain.h"
#include "Upload/UploadGenericMainSteps.h"

namespace ZeroradaRudazazUdozar {

template class UploadGenericMain<OperativeSoftMain>;
template class UploadGenericMain<SystemStoreMain>;

} // namespace ZeroradaRudazazUdozar
