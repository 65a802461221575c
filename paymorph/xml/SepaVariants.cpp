/*
 * Keeps each variant list in an Impl object of its own: every constructor creates a new one, and
 * assignment refills the existing one number by number.
 */
#include "xml/SepaVariants.h"

namespace Paymorph {

SepaVariants::SepaVariants() : impl_(new Impl()) {}

SepaVariants::SepaVariants(const PaymorphArray<int32_t>& variants) : SepaVariants()
{
    impl_->variants = variants;
}

SepaVariants::SepaVariants(const SepaVariants& other) : SepaVariants(other.impl_->variants) {}

SepaVariants& SepaVariants::operator=(const SepaVariants& other)
{
    // Without this check, assigning a list to itself would clear the numbers before they are
    // copied.
    if (this != &other) {
        impl_->variants.clear();
        for (int32_t i = 0; i < other.getCount(); ++i) {
            impl_->variants.add(other.impl_->variants[i]);
        }
    }
    return *this;
}

SepaVariants::~SepaVariants() = default;

int32_t SepaVariants::getCount() const noexcept
{
    return impl_->variants.getCount();
}

SepaVariant SepaVariants::get(int32_t index) const noexcept
{
    return static_cast<SepaVariant>(impl_->variants[index]);
}

} // namespace Paymorph
