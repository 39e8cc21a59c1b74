// Network adapter list of the stand-in (GetAdaptersInfo). Real: the linked
// list in the caller's buffer, ERROR_BUFFER_OVERFLOW with the size needed,
// ERROR_NO_DATA without adapters. Simplified: adapters come from
// /sys/class/net (name, "address", "ifindex", "type"), in ifindex order;
// loopback is type 24, a device with a "wireless" or "phy80211" entry 71, other
// hardware-address devices Ethernet (6); IP address lists stay empty.
#pragma once

#include "win_types.h"

#include <string>

#define MAX_ADAPTER_NAME_LENGTH 256
#define MAX_ADAPTER_DESCRIPTION_LENGTH 128
#define MAX_ADAPTER_ADDRESS_LENGTH 8

#define MIB_IF_TYPE_OTHER 1
#define MIB_IF_TYPE_ETHERNET 6
#define MIB_IF_TYPE_LOOPBACK 24
#define IF_TYPE_IEEE80211 71

typedef struct _IP_ADAPTER_INFO {
    struct _IP_ADAPTER_INFO* Next;
    DWORD ComboIndex;
    char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
    char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
    UINT AddressLength;
    BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
    DWORD Index;
    UINT Type;
    UINT DhcpEnabled;
} IP_ADAPTER_INFO, *PIP_ADAPTER_INFO;

ULONG GetAdaptersInfo(PIP_ADAPTER_INFO adapterInfo, PULONG outBufLen);

namespace win32 {

// Folder the adapters are read from; "/sys/class/net" unless a test sets
// another tree of the same shape.
void setNetClassRoot(const std::string& path);

} // namespace win32
