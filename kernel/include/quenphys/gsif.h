// The GSIF interface of QuenPhys, as a sampler host's kernel driver sees it.
//
// The host finds the enabled device interface of class
// GUID_GSIF_DEVICE_INTERFACE, reads the REG_DWORD values
// "GetInterfaceCallback" (the interface callback's address) and
// "DeviceExtension" (the registration block's address) from the interface's
// registry key, and calls the callback with an info buffer and the block.
// The info buffer then holds the driver's file name, the interface object
// and the card count. The object is driven through Control; its period
// callback is called from the thread of the service's 1 ms tick.
#pragma once

#include <wdm.h>

namespace quenphys::gsif {

// {1A1DD540-0BD5-11D5-9A47-00E029095C67}
inline constexpr GUID GUID_GSIF_DEVICE_INTERFACE = {
    0x1A1DD540, 0x0BD5, 0x11D5, {0x9A, 0x47, 0x00, 0xE0, 0x29, 0x09, 0x5C, 0x67}};
// {00B253E1-099D-11D5-9A47-00E029095C67}
inline constexpr GUID IID_GSIF_INTERFACE = {
    0x00B253E1, 0x099D, 0x11D5, {0x9A, 0x47, 0x00, 0xE0, 0x29, 0x09, 0x5C, 0x67}};
// {00000000-0000-0000-C000-000000000046}
inline constexpr GUID IID_UNKNOWN = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The registry values of the interface's key.
inline constexpr const char16_t* kCallbackValue = u"GetInterfaceCallback";
inline constexpr const char16_t* kBlockValue = u"DeviceExtension";

// The period callback: the byte offset in the output rings to fill next, and
// the context given to SetCallback.
using PeriodCallback = void (*)(ULONG ring_offset, PVOID context);

// The interface callback: (info, registration block); returns 0.
using InterfaceCallback = ULONG (*)(ULONG* info, PVOID block);
inline constexpr ULONG kInfoWords = 18;           // at least this much info
inline constexpr ULONG kInfoObject = 16;          // the object's address
inline constexpr ULONG kInfoCardCount = 17;       // the card count

// Control codes and their results.
inline constexpr ULONG GSIF_INFO = 0x1000;
inline constexpr ULONG GSIF_CAPABILITIES = 0x1001;
inline constexpr ULONG GSIF_OPEN = 0x1002;
inline constexpr ULONG GSIF_RELEASE = 0x1003;
inline constexpr ULONG GSIF_START = 0x1004;
inline constexpr ULONG GSIF_STOP = 0x1005;
inline constexpr ULONG GSIF_RING_OFFSET = 0x1007;
inline constexpr ULONG GSIF_SET_PERIOD = 0x100A;
inline constexpr ULONG GSIF_OK = 0;
inline constexpr ULONG GSIF_BAD_CARD = 1;
inline constexpr ULONG GSIF_REFUSED = 2;

// The host's data buffer for Control: at least this many 32-bit words.
inline constexpr ULONG kDataWords = 258;
// Capabilities (0x1001).
inline constexpr ULONG kCapsCleared = 217;
inline constexpr ULONG kCapsChannels = 16;
inline constexpr ULONG kCapsRates = 18;
inline constexpr ULONG kCapsRingSize = 150;
// Open (0x1002): words 0..n-1 pick the output pairs (bit 0), word 257 the
// rate flags; the driver answers the rings' system addresses and size.
inline constexpr ULONG kOpenRingAddress = 64;
inline constexpr ULONG kOpenRingSize = 256;
inline constexpr ULONG kOpenRates = 257;
inline constexpr ULONG kOpenRequired = 0x800;
inline constexpr ULONG RATE_32000 = 1u << 0, RATE_44100 = 1u << 1, RATE_48000 = 1u << 2, RATE_88200 = 1u << 3,
                       RATE_96000 = 1u << 4;
// Set period (0x100A): word 1 gets the period in frames.
inline constexpr ULONG kPeriodFrames = 1;

// The interface object. The order of the five operations is the binary
// interface the host calls.
struct IGsifInterface {
  virtual NTSTATUS QueryInterface(const GUID* id, PVOID* out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual ULONG Control(ULONG code, ULONG card, ULONG* data) = 0;
  virtual ULONG SetCallback(PVOID first, PeriodCallback callback, PVOID context) = 0;

 protected:
  ~IGsifInterface() = default;
};

}  // namespace quenphys::gsif
