/* The kernel interface plus what non-WDM drivers reach for: the PCI
 * configuration header layout. */
#pragma once

#include "wdm.h"

#define PCI_TYPE0_ADDRESSES 6
#define PCI_COMMON_HDR_LENGTH 64
/* Reading the vendor ID of an empty PCI slot gives this value, so it marks absence. */
#define PCI_INVALID_VENDORID 0xFFFF

typedef struct _PCI_COMMON_CONFIG {
  USHORT VendorID;
  USHORT DeviceID;
  USHORT Command;
  USHORT Status;
  UCHAR RevisionID;
  UCHAR ProgIf;
  UCHAR SubClass;
  UCHAR BaseClass;
  UCHAR CacheLineSize;
  UCHAR LatencyTimer;
  UCHAR HeaderType;
  UCHAR BIST;
  union {
    struct _PCI_HEADER_TYPE_0 {
      ULONG BaseAddresses[PCI_TYPE0_ADDRESSES];
      ULONG CIS;
      USHORT SubVendorID;
      USHORT SubSystemID;
      ULONG ROMBaseAddress;
      UCHAR CapabilitiesPtr;
      UCHAR Reserved1[3];
      ULONG Reserved2;
      UCHAR InterruptLine;
      UCHAR InterruptPin;
      UCHAR MinimumGrant;
      UCHAR MaximumLatency;
    } type0;
  } u;
  /* Fills the space after the 64-byte header: 64 + 192 = 256. */
  UCHAR DeviceSpecific[192];
} PCI_COMMON_CONFIG, *PPCI_COMMON_CONFIG;

#ifdef __cplusplus
static_assert(sizeof(PCI_COMMON_CONFIG) == 256, "PCI configuration space is 256 bytes");
/* 16 bytes of common fields, 24 of base addresses and 4 of CIS put SubVendorID at 44, which is
   0x2C; the assertion catches a moved or padded field. */
static_assert(offsetof(PCI_COMMON_CONFIG, u.type0.SubVendorID) == 0x2C, "subsystem vendor at 0x2C");
#endif
