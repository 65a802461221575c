/*
 * Writes and removes the per-user records through which COM finds a control, its property page and
 * its type library. The register functions build key paths below one classes root and pass them to
 * setString, which opens the key anew for each value; the unregister functions delete whole trees
 * through removeTree. Writes are chained, so the first failure ends a registration with false and
 * leaves the values written before it in place. No state is kept between calls: the ids and names
 * of the library come from the ActiveXDeliverable passed in.
 */
#include "OleRegistration.h"

#include "platform/Settings.h"
#include "platform/SettingsKeyDeletion.h"

#include <string_view>

namespace ZeroradaRudazazUdozar::OleRegistration {

namespace {

using Platform::SettingsHive;

// Ends in a backslash because the helpers append relative paths to it directly: "CLSID\{...}"
// becomes "Software\Classes\CLSID\{...}".
const std::u16string kClasses = u"Software\\Classes\\";
// The standard proxy of dispatch interfaces.
constexpr std::u16string_view kDispatchProxy = u"{00020420-0000-0000-C000-000000000046}";

bool setString(const std::u16string& keyPath, std::u16string_view name, std::u16string_view value)
{
    Platform::SettingsKey key;
    if (Platform::createSettingsKey(SettingsHive::CurrentUser, kClasses + keyPath,
                                    Platform::SettingsKeyAllAccess, key,
                                    nullptr) != Platform::SettingsSuccess) {
        return false;
    }
    // A view need not end in a null, so the value is copied and given one. The size passed on
    // counts bytes and includes that null: "1.0" becomes four UTF-16 units, so 8 bytes are stored.
    std::u16string data(value);
    data.push_back(u'\0');
    return Platform::setSettingsValue(key, name, Platform::SettingsTypeString, data.data(),
                                      static_cast<uint32_t>(data.size() * 2)) ==
           Platform::SettingsSuccess;
}

// Asks twice: without a buffer for the size in bytes, then with a text of that size. A missing key
// or value gives an empty text, which callers cannot tell from a stored empty one.
std::u16string userString(const std::u16string& keyPath, std::u16string_view name)
{
    Platform::SettingsKey key;
    if (Platform::openSettingsKey(SettingsHive::CurrentUser, kClasses + keyPath,
                                  Platform::SettingsKeyQueryValue,
                                  key) != Platform::SettingsSuccess) {
        return {};
    }
    uint32_t type = 0;
    uint32_t size = 0;
    if (Platform::querySettingsValue(key, name, &type, nullptr, &size) !=
        Platform::SettingsSuccess) {
        return {};
    }
    std::u16string text(size / 2, u'\0');
    Platform::querySettingsValue(key, name, &type, text.data(), &size);
    // Drops the null that setString stores with each value; with it left in, the comparison in
    // unregisterControl would not match.
    while (!text.empty() && text.back() == u'\0') {
        text.pop_back();
    }
    return text;
}

// Removing what is not there is no failure.
bool removeTree(const std::u16string& keyPath)
{
    const int32_t status =
        Platform::deleteSettingsTree(SettingsHive::CurrentUser, kClasses + keyPath);
    return status == Platform::SettingsSuccess || status == Platform::SettingsNotFound;
}

bool registerServer(const std::u16string& clsidKey, const std::u16string& libraryPath)
{
    // Both values belong to the same subkey. "Apartment" makes COM create the object in a
    // single-threaded apartment, so calls to one object arrive on one thread.
    return setString(clsidKey + u"\\InprocServer32", u"", libraryPath) &&
           setString(clsidKey + u"\\InprocServer32", u"ThreadingModel", u"Apartment");
}

std::u16string clsidKey(const Com::CLSID& clsid)
{
    return u"CLSID\\" + Com::guidToString(clsid);
}

} // namespace

bool registerControl(const ActiveXDeliverable& deliverable, const std::u16string& libraryPath)
{
    const std::u16string key = clsidKey(deliverable.controlClsid);
    const std::u16string clsid = Com::guidToString(deliverable.controlClsid);
    const std::u16string progId = deliverable.controlProgId;
    // The ProgID comes last, so it is pointed at this class only once the class's own records are
    // written. The text 131473 is kControlMiscStatus (0x20191) in decimal, so the two must change
    // together.
    return setString(key, u"", deliverable.userTypeName) && registerServer(key, libraryPath) &&
           setString(key + u"\\ProgID", u"", progId) && setString(key + u"\\Control", u"", u"") &&
           setString(key + u"\\ToolboxBitmap32", u"", libraryPath + u", 1") &&
           setString(key + u"\\MiscStatus", u"", u"0") &&
           setString(key + u"\\MiscStatus\\1", u"", u"131473") &&
           setString(key + u"\\TypeLib", u"", Com::guidToString(deliverable.typeLibraryId)) &&
           setString(key + u"\\Version", u"", u"1.0") &&
           setString(progId, u"", deliverable.userTypeName) &&
           setString(progId + u"\\CLSID", u"", clsid);
}

bool unregisterControl(const ActiveXDeliverable& deliverable)
{
    const std::u16string progId = deliverable.controlProgId;
    // A ProgID that another library took over stays with that library.
    const bool ours =
        userString(progId + u"\\CLSID", u"") == Com::guidToString(deliverable.controlClsid);
    // When the class cannot be removed, the ProgID is left alone and the result is false. A
    // missing ProgID reads as an empty text, does not match the class id and so counts as success.
    return removeTree(clsidKey(deliverable.controlClsid)) && (!ours || removeTree(progId));
}

bool registerPropertyPage(const ActiveXDeliverable& deliverable, const std::u16string& libraryPath)
{
    const std::u16string key = clsidKey(deliverable.propertyPageClsid);
    // String resource 2 is absent: the page's name is empty.
    return setString(key, u"", u"") && registerServer(key, libraryPath);
}

bool unregisterPropertyPage(const ActiveXDeliverable& deliverable)
{
    return removeTree(clsidKey(deliverable.propertyPageClsid));
}

bool registerTypeLibrary(const ActiveXDeliverable& deliverable, const std::u16string& libraryPath)
{
    const std::u16string libraryId = Com::guidToString(deliverable.typeLibraryId);
    const std::u16string key = u"TypeLib\\" + libraryId + u"\\1.0";
    // The help folder is what precedes the last slash: "/a/b/c" gives "/a/b", and a bare file name
    // gives an empty text.
    const size_t cut = libraryPath.find_last_of(u'/');
    const std::u16string folder =
        cut == std::u16string::npos ? std::u16string() : libraryPath.substr(0, cut);
    if (!setString(key, u"", std::u16string(deliverable.typeLibraryName) + u" 1.0") ||
        !setString(key + u"\\0\\win64", u"", libraryPath) ||
        !setString(key + u"\\FLAGS", u"", u"0") || !setString(key + u"\\HELPDIR", u"", folder)) {
        return false;
    }
    // Both pairs must have the same type, or the braced list cannot be deduced. The list lives
    // until the loop ends, so the references into it stay valid.
    for (const auto& [id, name] :
         {std::pair{deliverable.dispatchInterfaceId, deliverable.dispatchInterfaceName},
          std::pair{deliverable.eventInterfaceId, deliverable.eventInterfaceName}}) {
        const std::u16string interfaceKey = u"Interface\\" + Com::guidToString(id);
        if (!setString(interfaceKey, u"", name) ||
            !setString(interfaceKey + u"\\ProxyStubClsid32", u"", kDispatchProxy) ||
            !setString(interfaceKey + u"\\TypeLib", u"", libraryId) ||
            !setString(interfaceKey + u"\\TypeLib", u"Version", u"1.0")) {
            return false;
        }
    }
    return true;
}

bool unregisterTypeLibrary(const ActiveXDeliverable& deliverable)
{
    // Deletes the tree of the library id with every version below it, not just 1.0. A failure
    // skips the trees after it; a repeated call passes those already gone, because removeTree
    // accepts missing ones.
    return removeTree(u"TypeLib\\" + Com::guidToString(deliverable.typeLibraryId)) &&
           removeTree(u"Interface\\" + Com::guidToString(deliverable.dispatchInterfaceId)) &&
           removeTree(u"Interface\\" + Com::guidToString(deliverable.eventInterfaceId));
}

} // namespace ZeroradaRudazazUdozar::OleRegistration
