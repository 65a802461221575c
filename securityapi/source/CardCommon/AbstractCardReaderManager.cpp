/*
 * Stores the callbacks for reader managers and fixes at construction whether tracing is on, by
 * testing for a trace callback.
 */
#include "CardCommon/AbstractCardReaderManager.h"

namespace SecurityApi {

AbstractCardReaderManager::AbstractCardReaderManager(const CallBackContainer& callbacks)
    : callbacks_(callbacks), tracing_(callbacks.getTraceCallback() != nullptr)
{
}

AbstractCardReaderManager::~AbstractCardReaderManager() = default;

} // namespace SecurityApi
