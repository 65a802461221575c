/*
 * Allocates, copies and frees automation values: length-prefixed UTF-16 strings, tagged variants
 * and one-dimensional arrays. Strings and arrays keep a header in front of the pointer handed out,
 * so such a pointer must be released through the functions here, not with free() or delete.
 * Clearing a variant destroys the array it holds, and destroying an array of variants clears its
 * elements, so the two recurse through nested values, as copying does. The lock count kept by the
 * array access functions decides whether an array may be destroyed.
 */
#include "platform/ComAutomation.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Com {

// One block holds a 4-byte byte count, the characters and a terminator; the result points at the
// characters. Three characters take 4 + 6 + 2 = 12 bytes, with 6 stored as the count. The
// terminator is not counted, so the text may contain zeros itself.
BSTR sysAllocStringLen(const OLECHAR* text, uint32_t length)
{
    const size_t bytes = size_t(length) * sizeof(OLECHAR);
    // Keeps the byte count within the 32-bit prefix, with room to add prefix and terminator
    // without overflow.
    if (bytes > 0x7FFFFFF0u) {
        return nullptr;
    }
    auto* block =
        static_cast<unsigned char*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(OLECHAR)));
    if (block == nullptr) {
        return nullptr;
    }
    const auto byteLength = static_cast<uint32_t>(bytes);
    std::memcpy(block, &byteLength, sizeof byteLength);
    auto* characters = reinterpret_cast<OLECHAR*>(block + sizeof(uint32_t));
    if (text != nullptr) {
        std::memcpy(characters, text, bytes);
    } else {
        std::memset(characters, 0, bytes);
    }
    characters[length] = u'\0';
    return characters;
}

// An empty view, even one with a null data pointer, still gives an allocated string of length 0.
BSTR sysAllocString(std::u16string_view text)
{
    return sysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
}

// Steps back over the prefix to the address malloc returned.
void sysFreeString(BSTR text)
{
    if (text != nullptr) {
        std::free(reinterpret_cast<unsigned char*>(text) - sizeof(uint32_t));
    }
}

uint32_t sysStringByteLen(BSTR text)
{
    if (text == nullptr) {
        return 0;
    }
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - sizeof(uint32_t), sizeof bytes);
    return bytes;
}

uint32_t sysStringLen(BSTR text)
{
    return sysStringByteLen(text) / sizeof(OLECHAR);
}

// The view borrows the string's memory and must not outlive it. Null and an empty string look
// alike through it.
std::u16string_view bstrView(BSTR text)
{
    return text == nullptr ? std::u16string_view() : std::u16string_view(text, sysStringLen(text));
}

// Overwrites without releasing, so a variant that owns something needs variantClear instead.
void variantInit(VARIANT* variant)
{
    if (variant != nullptr) {
        *variant = VARIANT();
    }
}

HRESULT variantClear(VARIANT* variant)
{
    if (variant == nullptr) {
        return E_INVALIDARG;
    }
    // A by-reference variant does not own its target, so it is only reset.
    if ((variant->vt & VT_BYREF) == 0) {
        if ((variant->vt & VT_ARRAY) != 0) {
            const HRESULT destroyed = safeArrayDestroy(variant->parray);
            // A locked array refuses destruction; the variant then keeps it unchanged.
            if (failed(destroyed)) {
                return destroyed;
            }
        } else if (variant->vt == VT_BSTR) {
            sysFreeString(variant->bstrVal);
        } else if ((variant->vt == VT_UNKNOWN || variant->vt == VT_DISPATCH) &&
                   variant->punkVal != nullptr) {
            variant->punkVal->Release();
        }
    }
    *variant = VARIANT();
    return S_OK;
}

namespace {

// The header before the array record keeps the element type.
struct ArrayBlock {
    // Tells safeArrayDestroy and variantCopy how the elements are owned.
    VARTYPE type;
    SAFEARRAY array;
};

size_t elementSize(VARTYPE type)
{
    switch (type) {
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
        return 4;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return sizeof(void*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    // Zero marks a type that cannot be an element; safeArrayCreateVector rejects it.
    default:
        return 0;
    }
}

// Valid only for arrays made by safeArrayCreateVector, since others have no ArrayBlock around
// them.
ArrayBlock* blockOf(SAFEARRAY* array)
{
    return reinterpret_cast<ArrayBlock*>(reinterpret_cast<unsigned char*>(array) -
                                         offsetof(ArrayBlock, array));
}

} // namespace

SAFEARRAY* safeArrayCreateVector(VARTYPE type, int32_t lowerBound, uint32_t count)
{
    const size_t size = elementSize(type);
    // The division tests whether count * size would overflow without computing the product.
    if (size == 0 || (count != 0 && size > SIZE_MAX / count)) {
        return nullptr;
    }
    auto* block = new (std::nothrow) ArrayBlock{type, SAFEARRAY()};
    if (block == nullptr) {
        return nullptr;
    }
    SAFEARRAY& array = block->array;
    array.cDims = 1;
    array.cbElements = static_cast<uint32_t>(size);
    array.rgsabound[0] = SAFEARRAYBOUND{count, lowerBound};
    if (count != 0) {
        // Zeroed memory makes string and interface elements start as null, which safeArrayDestroy
        // skips for slots never filled.
        array.pvData = std::calloc(count, size);
        if (array.pvData == nullptr) {
            delete block;
            return nullptr;
        }
    }
    if (type == VT_VARIANT) {
        auto* variants = static_cast<VARIANT*>(array.pvData);
        for (uint32_t i = 0; i < count; ++i) {
            new (&variants[i]) VARIANT();
        }
    }
    return &array;
}

// Each successful call needs a matching safeArrayUnaccessData, or the array can never be
// destroyed.
HRESULT safeArrayAccessData(SAFEARRAY* array, void** data)
{
    if (array == nullptr || data == nullptr) {
        return E_INVALIDARG;
    }
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT safeArrayUnaccessData(SAFEARRAY* array)
{
    if (array == nullptr) {
        return E_INVALIDARG;
    }
    if (array->cLocks == 0) {
        return E_UNEXPECTED;
    }
    --array->cLocks;
    return S_OK;
}

HRESULT safeArrayGetLBound(SAFEARRAY* array, uint32_t dimension, int32_t* bound)
{
    if (array == nullptr || bound == nullptr || dimension != 1) {
        return E_INVALIDARG;
    }
    *bound = array->rgsabound[0].lLbound;
    return S_OK;
}

// The bound is inclusive: lower bound 1 with 5 elements gives 5, and an empty array gives one less
// than its lower bound.
HRESULT safeArrayGetUBound(SAFEARRAY* array, uint32_t dimension, int32_t* bound)
{
    if (array == nullptr || bound == nullptr || dimension != 1) {
        return E_INVALIDARG;
    }
    *bound = array->rgsabound[0].lLbound + static_cast<int32_t>(array->rgsabound[0].cElements) - 1;
    return S_OK;
}

HRESULT safeArrayGetVartype(SAFEARRAY* array, VARTYPE* type)
{
    if (array == nullptr || type == nullptr) {
        return E_INVALIDARG;
    }
    *type = blockOf(array)->type;
    return S_OK;
}

HRESULT safeArrayDestroy(SAFEARRAY* array)
{
    if (array == nullptr) {
        return S_OK;
    }
    // Checked before anything is released, so a refused array stays whole.
    if (array->cLocks != 0) {
        return E_UNEXPECTED;
    }
    ArrayBlock* block = blockOf(array);
    const uint32_t count = array->rgsabound[0].cElements;
    if (block->type == VT_BSTR) {
        auto* texts = static_cast<BSTR*>(array->pvData);
        for (uint32_t i = 0; i < count; ++i) {
            sysFreeString(texts[i]);
        }
    } else if (block->type == VT_UNKNOWN || block->type == VT_DISPATCH) {
        auto* objects = static_cast<IUnknown**>(array->pvData);
        for (uint32_t i = 0; i < count; ++i) {
            if (objects[i] != nullptr) {
                objects[i]->Release();
            }
        }
    } else if (block->type == VT_VARIANT) {
        auto* variants = static_cast<VARIANT*>(array->pvData);
        for (uint32_t i = 0; i < count; ++i) {
            variantClear(&variants[i]);
        }
    }
    std::free(array->pvData);
    delete block;
    return S_OK;
}

HRESULT variantCopy(VARIANT* destination, const VARIANT* source)
{
    if (destination == nullptr || source == nullptr) {
        return E_INVALIDARG;
    }
    // Clearing the destination would otherwise destroy the source as well.
    if (destination == source) {
        return S_OK;
    }
    const HRESULT cleared = variantClear(destination);
    if (failed(cleared)) {
        return cleared;
    }
    // Plain values and by-reference pointers are complete with this copy; owned contents are
    // replaced below. The destination is assigned only at the end, so a failure after clearing
    // leaves it reset.
    VARIANT copy = *source;
    if ((source->vt & VT_BYREF) == 0) {
        if ((source->vt & VT_ARRAY) != 0) {
            SAFEARRAY* from = source->parray;
            VARTYPE type = VT_EMPTY;
            if (from == nullptr || failed(safeArrayGetVartype(from, &type))) {
                return E_INVALIDARG;
            }
            SAFEARRAY* to = safeArrayCreateVector(type, from->rgsabound[0].lLbound,
                                                  from->rgsabound[0].cElements);
            if (to == nullptr) {
                return E_OUTOFMEMORY;
            }
            const uint32_t count = from->rgsabound[0].cElements;
            // These elements own something, so copying their bytes would make both arrays release
            // the same strings or references.
            if (type == VT_BSTR || type == VT_VARIANT || type == VT_UNKNOWN ||
                type == VT_DISPATCH) {
                for (uint32_t i = 0; i < count; ++i) {
                    if (type == VT_BSTR) {
                        static_cast<BSTR*>(to->pvData)[i] =
                            sysAllocString(bstrView(static_cast<BSTR*>(from->pvData)[i]));
                    } else if (type == VT_VARIANT) {
                        variantCopy(&static_cast<VARIANT*>(to->pvData)[i],
                                    &static_cast<VARIANT*>(from->pvData)[i]);
                    } else {
                        // Both arrays share the object, each holding its own reference.
                        IUnknown* object = static_cast<IUnknown**>(from->pvData)[i];
                        if (object != nullptr) {
                            object->AddRef();
                        }
                        static_cast<IUnknown**>(to->pvData)[i] = object;
                    }
                }
            } else if (count != 0) {
                std::memcpy(to->pvData, from->pvData, size_t(count) * from->cbElements);
            }
            copy.parray = to;
        } else if (source->vt == VT_BSTR) {
            // A null source string becomes an allocated empty one.
            copy.bstrVal = sysAllocString(bstrView(source->bstrVal));
            if (source->bstrVal != nullptr && copy.bstrVal == nullptr) {
                return E_OUTOFMEMORY;
            }
        } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) &&
                   source->punkVal != nullptr) {
            source->punkVal->AddRef();
        }
    }
    *destination = copy;
    return S_OK;
}

} // namespace Com
