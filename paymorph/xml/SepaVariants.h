#pragma once

#include "base/HeapObject.h"
#include "base/PaymorphArray.h"
#include "base/PaymorphObjectPtr.h"
#include "xml/SepaVariant.h"

#include <cstdint>

namespace Paymorph {

// An ordered list of variants to try. Lists are values: copies never share
// their numbers.
class SepaVariants {
public:
    SepaVariants();
    explicit SepaVariants(const PaymorphArray<int32_t>& variants);
    SepaVariants(const SepaVariants& other);
    SepaVariants& operator=(const SepaVariants& other);
    ~SepaVariants();

    int32_t getCount() const noexcept;
    SepaVariant get(int32_t index) const noexcept;

private:
    class Impl : public HeapObject {
    public:
        PaymorphArray<int32_t> variants;
    };

    PaymorphObjectPtr<Impl> impl_;
};

} // namespace Paymorph
