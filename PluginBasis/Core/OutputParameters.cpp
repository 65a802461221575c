/*
 * Turns the results of a run into the body that is posted and into text for the trace.
 * buildResponse() gathers every non-empty value as a Part, once as it is and once masked, picks a
 * boundary if there are upload bytes, and has writeParts() run over each list twice, first to
 * measure and then to write. The parts hold views into the object's members and into
 * Parts::storage, so neither may change until both bodies are written. toLogText() walks the same
 * members on its own path and formats them line by line. An upload is set, optionally compressed,
 * built into the body and only then cleared, because the presence of its bytes decides the body's
 * layout.
 */
#include "Core/OutputParameters.h"

#include "Core/Tools.h"
#include "Core/TraceMasking.h"

#include "Common/Text/StringTokenizer.h"

#include <cassert>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

using SecurityApi::ByteArray;
using SecurityApi::HeapArray;
using SecurityApi::HeapObjectPtr;

namespace ZeroradaRudazazUdozar {

namespace {

// Expands the same list as OutputField, so the name at index i belongs to the enumerator with
// value i; outputFieldName() and the loops over fields_ rely on that.
constexpr std::array<std::string_view, kOutputFieldCount> kFieldNames = {
#define ZS_OUTPUT_FIELD_NAME(name) #name,
    ZS_OUTPUT_FIELDS(ZS_OUTPUT_FIELD_NAME)
#undef ZS_OUTPUT_FIELD_NAME
};

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kUrlEncodedType = "application/x-www-form-urlencoded";
// With "Multipart" in front the boundary has 39 characters, within the 70 that MIME allows.
constexpr size_t kBoundaryDigits = 30;

constexpr std::array<bool, 256> makeEncodingTable()
{
    std::array<bool, 256> table{};
    for (size_t c = 0; c < 0x20; ++c) {
        table[c] = true;
    }
    for (size_t c = 0x80; c < 0x100; ++c) {
        table[c] = true;
    }
    // The view leaves out the literal's closing zero byte; byte 0 is already marked by the first
    // loop.
    for (char c : std::string_view("%+=/$&,:;?@ \"<>#{}|\\^~[]`")) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}

// True for every byte that urlEncode replaces by a percent group.
constexpr std::array<bool, 256> kNeedsEncoding = makeEncodingTable();

// An encoded byte grows from one character to three, hence 2 extra: "a b" gives 3 + 2 = 5, the
// length of "a%20b". This must agree with writeUrlEncoded(), since buffers are allocated from this
// number.
size_t urlEncodedSize(std::string_view text) noexcept
{
    size_t size = text.size();
    for (unsigned char c : text) {
        size += kNeedsEncoding[c] ? 2 : 0;
    }
    return size;
}

// Writes the encoded text to `out`, which has room for urlEncodedSize();
// returns the end of what was written. Runs of bytes that stay go out in
// one copy: Base64 values change only at one byte in 32 or so.
char* writeUrlEncoded(std::string_view text, char* out) noexcept
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        const char* run = p;
        // The cast keeps the index in 0 to 255; where char is signed, a byte such as 0xE4 would
        // otherwise index below the table.
        while (run != end && !kNeedsEncoding[static_cast<unsigned char>(*run)]) {
            ++run;
        }
        if (run != p) {
            std::memcpy(out, p, static_cast<size_t>(run - p));
            out += run - p;
        }
        if (run == end) {
            break;
        }
        // One byte that must be encoded: "/" is 0x2F, so the high half picks "2", the low half
        // "F", and "%2F" is written.
        const auto c = static_cast<unsigned char>(*run);
        out[0] = '%';
        out[1] = kHex[c >> 4];
        out[2] = kHex[c & 0x0F];
        out += 3;
        p = run + 1;
    }
    return out;
}

// The body is written in two passes over the same parts: one that only
// measures and one that writes into a string of exactly that size, so a
// multi-megabyte field is never copied through a growing buffer.
class BodySink {
public:
    // A null `out` makes a sink that only counts. Otherwise `out` must have room for everything
    // that a counting sink reported for the same calls.
    explicit BodySink(char* out = nullptr) noexcept : out_(out) {}

    void text(std::string_view s) noexcept
    {
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (out_ != nullptr && !s.empty()) {
            std::memcpy(out_ + size_, s.data(), s.size());
        }
        size_ += s.size();
    }
    void encoded(std::string_view s) noexcept
    {
        if (out_ != nullptr) {
            // The new size is the distance from the start of the buffer to the end that
            // writeUrlEncoded() returns.
            size_ = static_cast<size_t>(writeUrlEncoded(s, out_ + size_) - out_);
        } else {
            size_ += urlEncodedSize(s);
        }
    }
    size_t size() const noexcept { return size_; }

private:
    char* out_;
    size_t size_ = 0;
};

// The name is owned because its first letter may have been changed; the value is only a view, so
// large texts and upload bytes are not copied here.
struct Part {
    enum class Kind {
        Field,    // name and url-encoded value
        Pair,     // a name=value pair of AdditionalPostData: value unchanged
        Appendix, // the whole AdditionalPostData of a url-encoded body
        File,     // the upload bytes
    };
    std::string name;
    std::string_view value;
    Kind kind;
};

// A deque keeps its elements in place when more are appended. In a vector, growth would move the
// strings, and views of short texts stored inside the string objects would dangle.
struct Parts {
    std::vector<Part> list;
    std::deque<std::string> storage; // texts that the views of `list` point into
};

// Changes just the first character, and only for ASCII A to Z whatever the locale: "UserID"
// becomes "userID", "CID" becomes "cID".
std::string shownName(std::string_view name, bool lowerCase)
{
    std::string shown(name);
    if (lowerCase && !shown.empty() && shown[0] >= 'A' && shown[0] <= 'Z') {
        shown[0] = static_cast<char>(shown[0] - 'A' + 'a');
    }
    return shown;
}

std::string_view bytesView(const ByteArray& bytes) noexcept
{
    return bytes.empty()
               ? std::string_view()
               : std::string_view(reinterpret_cast<const char*>(bytes.get()), bytes.size());
}

// An empty boundary selects the url-encoded layout, any other the multipart one. The output
// depends on nothing but the arguments, which is what lets the measuring and the writing pass
// agree.
void writeParts(BodySink& sink, const std::vector<Part>& parts, std::string_view boundary,
                bool uploadCompressed)
{
    if (boundary.empty()) {
        bool first = true;
        for (const Part& part : parts) {
            if (!first) {
                sink.text("&");
            }
            first = false;
            // The appendix brings its own "=" and "&" characters; encoding it would turn its
            // separators into data.
            if (part.kind == Part::Kind::Appendix) {
                sink.text(part.value);
            } else {
                sink.text(part.name);
                sink.text("=");
                sink.encoded(part.value);
            }
        }
        return;
    }
    for (const Part& part : parts) {
        sink.text("--");
        sink.text(boundary);
        sink.text(kCrLf);
        sink.text("Content-Disposition: form-data; name=\"");
        sink.text(part.name);
        if (part.kind == Part::Kind::File) {
            sink.text("\"; filename=\"UploadedFile\"");
            sink.text(kCrLf);
            sink.text(uploadCompressed ? "Content-Type: application/zip"
                                       : "Content-Type: application/octet-stream");
        } else {
            sink.text("\"");
            sink.text(kCrLf);
            sink.text("Content-Type: ");
            sink.text(kUrlEncodedType);
        }
        sink.text(kCrLf);
        sink.text(kCrLf);
        // Fields are percent-encoded even inside multipart, matching the content type given for
        // their part. Pairs go out as the page supplied them, and file bytes must stay raw.
        if (part.kind == Part::Kind::Field) {
            sink.encoded(part.value);
        } else {
            sink.text(part.value);
        }
        // In MIME this line break belongs to the delimiter that follows, so it does not become
        // part of the value or the file.
        sink.text(kCrLf);
    }
    // The closing delimiter differs from the others by the two hyphens after the boundary.
    sink.text("--");
    sink.text(boundary);
    sink.text("--");
    sink.text(kCrLf);
}

// The boundary occurs in a url-encoded value only where it occurs in the
// value itself: encoding keeps letters and digits, every digit it inserts
// follows a "%", and the boundary starts with "M", which no percent group
// holds. So the raw texts are searched.
bool occursInContent(const std::vector<Part>& parts, std::string_view boundary)
{
    for (const Part& part : parts) {
        if (part.name.find(boundary) != std::string::npos ||
            part.value.find(boundary) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string_view outputFieldName(OutputField field)
{
    return kFieldNames[static_cast<size_t>(field)];
}

OutputParameters::OutputParameters(std::string additionalPostData, std::string pluginType,
                                   std::string pluginVersion, std::string buildDate)
    : additionalPostData_(std::move(additionalPostData))
{
    (*this)[OutputField::ReturnCode] = "0";
    (*this)[OutputField::ReturnMessage] = std::string();
    (*this)[OutputField::PluginVersion] = std::move(pluginVersion);
    (*this)[OutputField::PluginBuildDate] = std::move(buildDate);
    (*this)[OutputField::PluginType] = std::move(pluginType);
}

HeapObjectPtr<OutputParameters> OutputParameters::create(std::string additionalPostData,
                                                         std::string pluginType,
                                                         std::string pluginVersion,
                                                         std::string buildDate)
{
    return SecurityApi::makeHeapObject<OutputParameters>(
        std::move(additionalPostData), std::move(pluginType), std::move(pluginVersion),
        std::move(buildDate));
}

// The texts are copied out of `output`, which stays unchanged. An identity field that is unset
// there becomes an empty text and is thus left out of the body.
HeapObjectPtr<OutputParameters> OutputParameters::setError(const OutputParameters& output,
                                                           int32_t returnCode, std::string message,
                                                           std::string guiMessage)
{
    HeapObjectPtr<OutputParameters> error =
        create(output.additionalPostData_, output[OutputField::PluginType].value_or(""),
               output[OutputField::PluginVersion].value_or(""),
               output[OutputField::PluginBuildDate].value_or(""));
    error->setReturnCode(returnCode);
    (*error)[OutputField::ReturnMessage] = std::move(message);
    (*error)[OutputField::GuiReturnMessage] = std::move(guiMessage);
    return error;
}

void OutputParameters::setReturnCode(int32_t code)
{
    (*this)[OutputField::ReturnCode] = std::to_string(code);
}

void OutputParameters::setBankSignKeyChanged(Optional<bool> changed)
{
    auto& field = (*this)[OutputField::BankSignKeyChanged];
    // The test asks whether a value is present, not whether it is true, so a present false is
    // posted as "false". An absent value also wipes an earlier one.
    field = changed ? Optional<std::string>(Tools::toString(*changed)) : std::nullopt;
}

void OutputParameters::setBankCiphKeyChanged(Optional<bool> changed)
{
    auto& field = (*this)[OutputField::BankCiphKeyChanged];
    field = changed ? Optional<std::string>(Tools::toString(*changed)) : std::nullopt;
}

void OutputParameters::setSignatureKeyType(int32_t keyType)
{
    if (keyType == 1) {
        (*this)[OutputField::SignatureKeyType] = "S";
    } else if (keyType == 2) {
        (*this)[OutputField::SignatureKeyType] = "D";
    }
}

// Only the pointer is taken over, not the elements. A null list is allowed and counts as no order
// data in buildResponse() and toLogText().
void OutputParameters::setOrderDataList(HeapObjectPtr<HeapArray<std::string>> list)
{
    orderData_ = std::move(list);
}

// A list must have been set before, as the pointer is dereferenced directly.
std::string OutputParameters::getListElement(uint32_t i) const
{
    return (*orderData_)[i];
}

void OutputParameters::setUploadFile(ByteArray bytes, std::string_view fileName,
                                     std::string timestamp)
{
    // Encoded before any member is touched, so an exception here leaves the previous upload whole.
    std::string encodedName = Tools::base64Encode(fileName);
    uploadFile_ = std::move(bytes);
    // Read from the member because `bytes` has been moved from by now.
    uploadSize_ = uploadFile_.size();
    uploadFileName_ = std::move(encodedName);
    uploadFileTimestamp_ = std::move(timestamp);
    uploadCompressed_ = false;
}

// Meant to run once after setUploadFile(): the flag is not consulted, so another call would
// compress the stream again. The upload size becomes that of the compressed bytes.
void OutputParameters::compressUploadFile()
{
    ByteArray compressed = Tools::compress(uploadFile_);
    uploadFile_ = std::move(compressed);
    uploadSize_ = uploadFile_.size();
    uploadCompressed_ = true;
}

// Size, name, timestamp and flag remain. Since buildResponse() looks at the bytes alone, a body
// built after this call is url-encoded and has no upload parts.
void OutputParameters::clearUploadFile() noexcept
{
    uploadFile_.clear();
}

PostResponse OutputParameters::buildResponse(bool lowerCaseNames) const
{
    const bool multipart = !uploadFile_.empty();
    Parts parts;
    // The same body with the secrets masked as in the output trace, for the
    // hosts that trace what they post; the pairs of "AdditionalPostData"
    // are hidden as the whole is.
    Parts traced;
    // The name may be a temporary, as shownName() copies it during the call. The value is kept as
    // a view and must outlive rendering. Masking is decided on the original name, before its first
    // letter is lowered.
    auto add = [&](std::string_view name, std::string_view value, Part::Kind kind) {
        if (!name.empty() && !value.empty()) {
            parts.list.push_back({shownName(name, lowerCaseNames), value, kind});
            std::string_view shown = value;
            if (isMediumIdInTrace(name)) {
                shown = traced.storage.emplace_back(maskMediumId(value));
            } else if (isHiddenInTrace(name) || kind == Part::Kind::Pair) {
                shown = traced.storage.emplace_back(hiddenTraceText(value.size()));
            }
            traced.list.push_back({shownName(name, lowerCaseNames), shown, kind});
        }
    };

    for (size_t i = 0; i < kOutputFieldCount; ++i) {
        if (fields_[i]) {
            add(kFieldNames[i], *fields_[i], Part::Kind::Field);
        }
    }
    const uint32_t orderDataCount = orderData_ ? orderData_->getCount() : 0;
    // Numbers follow the position in the list: "A", "", "C" are posted as OrderData1=A and
    // OrderData3=C.
    for (uint32_t i = 0; i < orderDataCount; ++i) {
        add("OrderData" + std::to_string(i + 1), (*orderData_)[i], Part::Kind::Field);
    }
    if (!additionalPostData_.empty() && !multipart) {
        // Already form fields of the page: neither encoded nor renamed.
        parts.list.push_back({std::string(), additionalPostData_, Part::Kind::Appendix});
        traced.list.push_back(
            {std::string(),
             traced.storage.emplace_back(hiddenTraceText(additionalPostData_.size())),
             Part::Kind::Appendix});
    } else if (!additionalPostData_.empty()) {
        // Multipart has no place for a ready-made form string, so it is cut into one part per
        // pair. "a=1&b=&=3&c=x=y" yields a with "1" and c with "x=y": b has no value, "=3" has no
        // name, and only the first "=" separates. Unlike the appendix, these names pass through
        // shownName().
        SecurityApi::StringTokenizer pieces(additionalPostData_, '&');
        while (pieces.hasMoreTokens()) {
            // Stored first because the part's value will point into this string.
            const std::string& piece = parts.storage.emplace_back(pieces.nextToken());
            const size_t equals = piece.find('=');
            if (equals == std::string::npos || equals == 0) {
                continue;
            }
            add(std::string_view(piece).substr(0, equals),
                std::string_view(piece).substr(equals + 1), Part::Kind::Pair);
        }
    }
    if (multipart) {
        add("UploadFileTimestamp", uploadFileTimestamp_, Part::Kind::Field);
        add("UploadFileName", uploadFileName_, Part::Kind::Field);
        add("UploadFile", bytesView(uploadFile_), Part::Kind::File);
    }

    PostResponse response;
    std::string boundary;
    if (multipart) {
        // Must come after all parts are collected, since the candidate is searched for in every
        // one. Without an upload the boundary stays empty, which tells writeParts() to use the
        // url-encoded layout.
        do {
            boundary = "Multipart" + Tools::randomDigits(kBoundaryDigits);
        } while (occursInContent(parts.list, boundary));
        response.contentType = "multipart/form-data; boundary=" + boundary;
    } else {
        response.contentType = std::string(kUrlEncodedType);
    }

    // Both passes need identical arguments: the second writes without bounds checks into the size
    // found by the first. data() is never null, even for an empty body, so the second sink does
    // write.
    const auto render = [&](const std::vector<Part>& list, std::string& body) {
        BodySink measure;
        writeParts(measure, list, boundary, uploadCompressed_);
        body.resize(measure.size());
        BodySink write(body.data());
        writeParts(write, list, boundary, uploadCompressed_);
        assert(write.size() == body.size());
    };
    render(parts.list, response.body);
    render(traced.list, response.tracedBody);
    return response;
}

std::string OutputParameters::toLogText(bool lowerCaseNames) const
{
    std::string text;
    auto line = [&](std::string_view name, std::string_view value) {
        if (!value.empty()) {
            if (isMediumIdInTrace(name)) {
                // The value is masked already, so the flag is false; hiding it as well would
                // reduce it to its length.
                appendTraceLine(text, shownName(name, lowerCaseNames), maskMediumId(value), false);
                return;
            }
            appendTraceLine(text, shownName(name, lowerCaseNames), value, isHiddenInTrace(name));
        }
    };
    for (size_t i = 0; i < kOutputFieldCount; ++i) {
        if (fields_[i]) {
            line(kFieldNames[i], *fields_[i]);
        }
    }
    const uint32_t orderDataCount = orderData_ ? orderData_->getCount() : 0;
    for (uint32_t i = 0; i < orderDataCount; ++i) {
        line("OrderData" + std::to_string(i + 1), (*orderData_)[i]);
    }
    // Logged as one value here, even when buildResponse() splits it into pairs.
    line("AdditionalPostData", additionalPostData_);
    if (!uploadFile_.empty()) {
        line("UploadFileTimestamp", uploadFileTimestamp_);
        line("UploadFileName", uploadFileName_);
        line("UploadFile", "File size: " + std::to_string(uploadSize_) +
                               " Byte(s), compressed: " + Tools::toString(uploadCompressed_));
    }
    return text;
}

std::string OutputParameters::urlEncode(std::string_view text)
{
    // Sized exactly up front, as writeUrlEncoded() neither grows nor checks its target.
    std::string encoded(urlEncodedSize(text), '\0');
    writeUrlEncoded(text, encoded.data());
    return encoded;
}

} // namespace ZeroradaRudazazUdozar
