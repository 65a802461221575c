/*
 * Remembers whether the medium kind offers a certificate manager and supplies a missing callback
 * context.
 */
#include "Common/Media/MediaFactory.h"

#include "Common/Exceptions/NotSupportedException.h"

namespace SecurityApi {

MediaFactory::~MediaFactory() = default;

bool MediaFactory::isCertificateManagerSupported()
{
    // The optional keeps "not asked" apart from "no", so a negative answer is remembered too and
    // the getter is not called again.
    if (!certificateManagerSupported_) {
        try {
            certificateManagerSupported_ = getCertificateManager() != nullptr;
        } catch (const NotSupportedException&) {
            certificateManagerSupported_ = false;
        }
    }
    return *certificateManagerSupported_;
}

CallBackContainer MediaFactory::withFactoryContext(CallBackContainer callbacks)
{
    if (callbacks.getContext() == nullptr) {
        callbacks.setContext(this);
    }
    return callbacks;
}

} // namespace SecurityApi
