#pragma once

#include "base/HeapObject.h"

#include <cstddef>

namespace Paymorph {

// Base of every model class below a document. Objects come from their
// class's factory only, in one block of the library's allocator, so that a
// failed allocation raises OutOfMemoryException like every other in the
// library.
class SepaNodeElement : public HeapObject {
public:
    ~SepaNodeElement() override;

    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

protected:
    SepaNodeElement() noexcept = default;
};

} // namespace Paymorph
