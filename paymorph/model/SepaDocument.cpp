/*
 * Routes the memory of both document kinds through reallocate() and deallocate(), which must stay
 * a matching pair.
 */
#include "model/SepaDocument.h"

#include "base/Allocation.h"

namespace Paymorph {

SepaDocument::~SepaDocument() = default;

void* SepaDocument::operator new(std::size_t size)
{
    return reallocate(nullptr, size);
}

void SepaDocument::operator delete(void* block) noexcept
{
    deallocate(block);
}

} // namespace Paymorph
