// Network adapters read from the kernel's network class folder.
#include "win_iphlp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace {

// Builds the adapter list from a folder tree with one subfolder per device. The root path is a
// static that setNetClassRoot replaces, and each query reads the tree afresh, so a new root counts
// from the next call. Devices whose address file parses become records, which are sorted by index
// and then copied into the caller's buffer and linked there.
std::string& netClassRoot()
{
    static std::string root = "/sys/class/net";
    return root;
}

// A file that is absent or empty gives an empty string, so a device without an address is dropped
// and one without an index gets 0.
std::string readLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// "aa:bb:cc:dd:ee:ff" -> bytes; false on anything else.
bool parseAddress(const std::string& text, IP_ADAPTER_INFO& info)
{
    info.AddressLength = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        unsigned value;
        int used = 0;
        // The length test comes first, so a ninth byte is refused before it could be written past
        // the array.
        if (info.AddressLength == MAX_ADAPTER_ADDRESS_LENGTH ||
            std::sscanf(text.c_str() + pos, "%2x%n", &value, &used) != 1 || used != 2)
            return false;
        info.Address[info.AddressLength++] = static_cast<BYTE>(value);
        pos += 2;
        if (pos < text.size() && text[pos++] != ':')
            return false;
    }
    return info.AddressLength > 0;
}

std::vector<IP_ADAPTER_INFO> readAdapters()
{
    std::vector<IP_ADAPTER_INFO> adapters;
    const std::string& root = netClassRoot();
    DIR* dir = opendir(root.c_str());
    if (dir == nullptr)
        return adapters;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string base = root + "/" + name;
        IP_ADAPTER_INFO info{};
        if (!parseAddress(readLine(base + "/address"), info))
            continue;
        info.Index = static_cast<DWORD>(std::atoi(readLine(base + "/ifindex").c_str()));
        info.ComboIndex = info.Index;
        if (readLine(base + "/type") == "772")
            info.Type = MIB_IF_TYPE_LOOPBACK;
        else if (exists(base + "/wireless") || exists(base + "/phy80211"))
            info.Type = IF_TYPE_IEEE80211;
        else
            info.Type = MIB_IF_TYPE_ETHERNET;
        std::snprintf(info.AdapterName, sizeof info.AdapterName, "%s", name.c_str());
        std::snprintf(info.Description, sizeof info.Description, "%s", name.c_str());
        adapters.push_back(info);
    }
    closedir(dir);
    // readdir promises no order, so sorting is what makes the list stable.
    std::sort(adapters.begin(), adapters.end(),
              [](const IP_ADAPTER_INFO& a, const IP_ADAPTER_INFO& b) { return a.Index < b.Index; });
    return adapters;
}

} // namespace

ULONG GetAdaptersInfo(PIP_ADAPTER_INFO adapterInfo, PULONG outBufLen)
{
    if (outBufLen == nullptr)
        return ERROR_INVALID_PARAMETER;
    auto adapters = readAdapters();
    if (adapters.empty())
        return ERROR_NO_DATA;
    auto needed = static_cast<ULONG>(adapters.size() * sizeof(IP_ADAPTER_INFO));
    // A null or short buffer only learns the bytes needed. The folder is read again on the retry,
    // so a caller must be ready for a second overflow if a device appeared in between.
    if (adapterInfo == nullptr || *outBufLen < needed) {
        *outBufLen = needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    for (size_t i = 0; i < adapters.size(); ++i) {
        adapterInfo[i] = adapters[i];
        // The links point into the caller's own buffer, so the list breaks if that buffer is moved
        // or copied elsewhere.
        adapterInfo[i].Next = i + 1 < adapters.size() ? &adapterInfo[i + 1] : nullptr;
    }
    return ERROR_SUCCESS;
}

namespace win32 {

void setNetClassRoot(const std::string& path)
{
    netClassRoot() = path;
}

} // namespace win32
