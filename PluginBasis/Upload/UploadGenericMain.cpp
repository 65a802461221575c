/*
 * Explicitly instantiates the UploadGenericMain class template for OperativeSoftMain and
 * SystemStoreMain, so that this translation unit provides their code.
 */
#include "ModeSteps/UploadGenericMain.h"

#include "ModeSteps/UploadGenericMainSteps.h"
#include "SoftModes/OperativeSoftMain.h"
#include "SystemStoreModes/SystemStoreMain.h"

namespace ZeroradaRudazazUdozar {

template class UploadGenericMain<OperativeSoftMain>;
template class UploadGenericMain<SystemStoreMain>;

} // namespace ZeroradaRudazazUdozar
