#pragma once

#include "platform/ComApartment.h"
#include "platform/ComMemory.h"
#include "platform/ComOle.h"

#include <cstdint>

// URL monikers of the COM stand-in: asynchronous HTTP bindings to the local
// host. A binding reports to the status callback registered in its bind
// context, always on the apartment thread that started it and always
// through that thread's message queue, so no callback runs before
// BindToStorage has returned. No thread of its own waits for the request:
// the apartment thread waits for the socket among its messages, and the
// answer is read as the socket gives it.
//
// The order of the callbacks: OnStartBinding, GetBindInfo, BeginningTransaction
// (when the callback has IHttpNegotiate), then once the answer is there
// OnResponse, OnDataAvailable for each piece of the body (a stream that
// holds what has been announced so far), and OnStopBinding with S_OK, or
// with a failure when no answer came or the binding was aborted. As with the
// browser's monikers an HTTP error status is no failure of the binding: its
// body is delivered as any other.
namespace Com {

extern const IID IID_IBindCtx;
extern const IID IID_IMoniker;
extern const IID IID_IBinding;
extern const IID IID_IBindStatusCallback;
extern const IID IID_IHttpNegotiate;
extern const IID IID_ISequentialStream;
extern const IID IID_IStream;

inline constexpr HRESULT MK_E_SYNTAX = static_cast<HRESULT>(0x800401E4u);
inline constexpr HRESULT INET_E_CANNOT_CONNECT = static_cast<HRESULT>(0x800C0004u);
inline constexpr HRESULT INET_E_DATA_NOT_AVAILABLE = static_cast<HRESULT>(0x800C0007u);
inline constexpr HRESULT E_PENDING = static_cast<HRESULT>(0x8000000Au);

// The body's pieces as one notification each gives them.
inline constexpr uint32_t kUrlDataNotificationBytes = 16384;

inline constexpr uint32_t TYMED_NULL = 0;
inline constexpr uint32_t TYMED_HGLOBAL = 1;
inline constexpr uint32_t TYMED_ISTREAM = 4;

inline constexpr uint32_t BINDF_ASYNCHRONOUS = 0x00000001;
inline constexpr uint32_t BINDF_ASYNCSTORAGE = 0x00000002;
inline constexpr uint32_t BINDF_GETNEWESTVERSION = 0x00000010;
inline constexpr uint32_t BINDF_NOWRITECACHE = 0x00000020;
inline constexpr uint32_t BINDF_DIRECT_READ = 0x00020000;

inline constexpr uint32_t BINDVERB_GET = 0;
inline constexpr uint32_t BINDVERB_POST = 1;

inline constexpr uint32_t BSCF_FIRSTDATANOTIFICATION = 0x01;
inline constexpr uint32_t BSCF_INTERMEDIATEDATANOTIFICATION = 0x02;
inline constexpr uint32_t BSCF_LASTDATANOTIFICATION = 0x04;
inline constexpr uint32_t BSCF_DATAFULLYAVAILABLE = 0x08;

inline constexpr uint32_t BINDSTATUS_SENDINGREQUEST = 11;

class IStream;

struct FORMATETC {
    uint16_t cfFormat = 0;
    void* ptd = nullptr;
    uint32_t dwAspect = 0;
    int32_t lindex = -1;
    uint32_t tymed = TYMED_NULL;
};

struct STGMEDIUM {
    uint32_t tymed = TYMED_NULL;
    union {
        HGLOBAL hGlobal;
        IStream* pstm;
        void* pointer = nullptr;
    };
    IUnknown* pUnkForRelease = nullptr;
};
// Frees what the medium holds: with pUnkForRelease only that is released,
// else a global block is freed and a stream released. The medium is empty
// afterwards.
void releaseStgMedium(STGMEDIUM* medium);

struct SECURITY_ATTRIBUTES {
    uint32_t nLength = 0;
    void* lpSecurityDescriptor = nullptr;
    int32_t bInheritHandle = 0;
};

struct BINDINFO {
    uint32_t cbSize = 0;
    LPOLESTR szExtraInfo = nullptr;
    STGMEDIUM stgmedData;
    uint32_t grfBindInfoF = 0;
    uint32_t dwBindVerb = BINDVERB_GET;
    LPOLESTR szCustomVerb = nullptr;
    uint32_t cbstgmedData = 0;
    uint32_t dwOptions = 0;
    uint32_t dwOptionsFlags = 0;
    uint32_t dwCodePage = 0;
    SECURITY_ATTRIBUTES securityAttributes;
    IID iid;
    IUnknown* pUnk = nullptr;
    uint32_t dwReserved = 0;
};
// Frees the texts, the medium and the object the binding information holds.
void releaseBindInfo(BINDINFO* info);

class ISequentialStream : public IUnknown {
public:
    virtual HRESULT Read(void* buffer, ULONG size, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG size, ULONG* written) = 0;

protected:
    ~ISequentialStream() = default;
};

// A stream; the stand-in's streams read and write only, the other
// operations answer E_NOTIMPL and take untyped pointers where they are.
class IStream : public ISequentialStream {
public:
    virtual HRESULT Seek(int64_t move, uint32_t origin, uint64_t* position) = 0;
    virtual HRESULT SetSize(uint64_t size) = 0;
    virtual HRESULT CopyTo(IStream* target, uint64_t size, uint64_t* read, uint64_t* written) = 0;
    virtual HRESULT Commit(uint32_t flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(uint64_t offset, uint64_t size, uint32_t type) = 0;
    virtual HRESULT UnlockRegion(uint64_t offset, uint64_t size, uint32_t type) = 0;
    virtual HRESULT Stat(void* statistics, uint32_t flags) = 0;
    virtual HRESULT Clone(IStream** clone) = 0;

protected:
    ~IStream() = default;
};

// A bind context: the objects it holds by name (the status callback under
// "_BSCB_Holder_"); the other operations answer E_NOTIMPL.
class IBindCtx : public IUnknown {
public:
    virtual HRESULT RegisterObjectBound(IUnknown* object) = 0;
    virtual HRESULT RevokeObjectBound(IUnknown* object) = 0;
    virtual HRESULT ReleaseBoundObjects() = 0;
    virtual HRESULT SetBindOptions(void* options) = 0;
    virtual HRESULT GetBindOptions(void* options) = 0;
    virtual HRESULT GetRunningObjectTable(void** table) = 0;
    virtual HRESULT RegisterObjectParam(LPOLESTR key, IUnknown* object) = 0;
    virtual HRESULT GetObjectParam(LPOLESTR key, IUnknown** object) = 0;
    virtual HRESULT EnumObjectParam(void** keys) = 0;
    virtual HRESULT RevokeObjectParam(LPOLESTR key) = 0;

protected:
    ~IBindCtx() = default;
};

class IBinding : public IUnknown {
public:
    // Ends the binding: OnStopBinding follows with E_ABORT through the queue.
    virtual HRESULT Abort() = 0;
    virtual HRESULT Suspend() = 0;
    virtual HRESULT Resume() = 0;
    virtual HRESULT SetPriority(int32_t priority) = 0;
    virtual HRESULT GetPriority(int32_t* priority) = 0;
    virtual HRESULT GetBindResult(CLSID* protocol, uint32_t* result, LPOLESTR* text,
                                  uint32_t* reserved) = 0;

protected:
    ~IBinding() = default;
};

class IBindStatusCallback : public IUnknown {
public:
    virtual HRESULT OnStartBinding(uint32_t reserved, IBinding* binding) = 0;
    virtual HRESULT GetPriority(int32_t* priority) = 0;
    virtual HRESULT OnLowResource(uint32_t reserved) = 0;
    virtual HRESULT OnProgress(ULONG progress, ULONG progressMax, ULONG statusCode,
                               LPCOLESTR statusText) = 0;
    virtual HRESULT OnStopBinding(HRESULT result, LPCOLESTR error) = 0;
    virtual HRESULT GetBindInfo(uint32_t* bindFlags, BINDINFO* info) = 0;
    virtual HRESULT OnDataAvailable(uint32_t flags, uint32_t size, FORMATETC* format,
                                    STGMEDIUM* medium) = 0;
    virtual HRESULT OnObjectAvailable(REFIID riid, IUnknown* object) = 0;

protected:
    ~IBindStatusCallback() = default;
};

class IHttpNegotiate : public IUnknown {
public:
    // Header lines the request adds, each ended by CR LF, task-allocated.
    virtual HRESULT BeginningTransaction(LPCOLESTR url, LPCOLESTR headers, uint32_t reserved,
                                         LPOLESTR* additionalHeaders) = 0;
    virtual HRESULT OnResponse(uint32_t responseCode, LPCOLESTR responseHeaders,
                               LPCOLESTR requestHeaders, LPOLESTR* additionalRequestHeaders) = 0;

protected:
    ~IHttpNegotiate() = default;
};

// A URL moniker; a relative URL is resolved against the context moniker's
// display name (MK_E_SYNTAX without one).
HRESULT createUrlMoniker(IMoniker* context, LPCOLESTR url, IMoniker** moniker);
// A bind context for asynchronous bindings, the callback registered in it.
HRESULT createAsyncBindCtx(uint32_t reserved, IBindStatusCallback* callback, void* formats,
                           IBindCtx** bindContext);
// Registers the callback in the bind context; the one registered before
// is handed out (add-referenced) when asked for, else released.
HRESULT registerBindStatusCallback(IBindCtx* bindContext, IBindStatusCallback* callback,
                                   IBindStatusCallback** previous, uint32_t reserved);

// The bindings the calling thread's apartment still runs are aborted; the
// runtime calls it when the apartment ends.
void endApartmentBindings();

} // namespace Com
