/*
 * Routes the memory of the model classes through reallocate() and deallocate(), which must stay a
 * matching pair.
 */
#include "model/SepaNodeElement.h"

#include "base/Allocation.h"

namespace Paymorph {

SepaNodeElement::~SepaNodeElement() = default;

void* SepaNodeElement::operator new(std::size_t size)
{
    return reallocate(nullptr, size);
}

void SepaNodeElement::operator delete(void* block) noexcept
{
    deallocate(block);
}

} // namespace Paymorph
