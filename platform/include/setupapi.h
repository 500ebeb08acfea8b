/* The device installer: the machine's device tree by class, the devices'
 * registry properties, the class installer's removal and the INF store. */
#pragma once

#include "guiddef.h"
#include "windows.h"

#define WINSETUPAPI __attribute__((visibility("default")))

/* An opaque device set: SetupDiGetClassDevsW makes it, the calls below take it, and
   SetupDiDestroyDeviceInfoList ends it. */
typedef PVOID HDEVINFO;

typedef struct _SP_DEVINFO_DATA {
  /* The caller sets this to sizeof(SP_DEVINFO_DATA) before passing the structure in; it tells the
     callee which layout it has been given. */
  DWORD cbSize;
  GUID ClassGuid;
  DWORD DevInst;
  ULONG_PTR Reserved;
} SP_DEVINFO_DATA, *PSP_DEVINFO_DATA;

typedef UINT DI_FUNCTION;

/* SetupDiGetClassDevs flags */
#define DIGCF_DEFAULT 0x00000001
#define DIGCF_PRESENT 0x00000002
/* With this flag the class GUID does not narrow the set, so the caller may pass NULL for it. */
#define DIGCF_ALLCLASSES 0x00000004
#define DIGCF_PROFILE 0x00000008
#define DIGCF_DEVICEINTERFACE 0x00000010

/* Device registry properties */
#define SPDRP_DEVICEDESC 0x00000000
/* A list of strings, each ended by a NUL and the whole by one more, so a reader must walk past the
   first NUL to see the other ids. */
#define SPDRP_HARDWAREID 0x00000001
#define SPDRP_COMPATIBLEIDS 0x00000002
#define SPDRP_SERVICE 0x00000004
#define SPDRP_CLASS 0x00000007
#define SPDRP_CLASSGUID 0x00000008
#define SPDRP_DRIVER 0x00000009
#define SPDRP_MFG 0x0000000B
#define SPDRP_LOCATION_INFORMATION 0x0000000D

/* Class installer functions */
#define DIF_REMOVE 0x00000005

/* SetupCopyOEMInf */
#define SPOST_NONE 0
#define SPOST_PATH 1
#define SPOST_URL 2
#define SP_COPY_NOOVERWRITE 0x0000008
#define SP_COPY_OEMINF_CATALOG_ONLY 0x0040000

WIN_BEGIN_DECLS

WINSETUPAPI HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND hwndParent,
                                                 DWORD Flags);
/* Walk the set by raising MemberIndex from 0 until the call returns FALSE; ERROR_NO_MORE_ITEMS
   then marks the normal end. */
WINSETUPAPI BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex,
                                              PSP_DEVINFO_DATA DeviceInfoData);
/* PropertyBufferSize and RequiredSize count bytes, though the text is wide: a buffer of 100 WCHARs
   is passed as 100 * sizeof(WCHAR). */
WINSETUPAPI BOOL WINAPI SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                                          DWORD Property, PDWORD PropertyRegDataType,
                                                          PBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                                          PDWORD RequiredSize);
WINSETUPAPI BOOL WINAPI SetupDiGetDeviceInstanceIdA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                                    PSTR DeviceInstanceId, DWORD DeviceInstanceIdSize,
                                                    PDWORD RequiredSize);
/* InstallFunction is a DIF_ code; DIF_REMOVE acts on the one device that DeviceInfoData names in
   the set. */
WINSETUPAPI BOOL WINAPI SetupDiCallClassInstaller(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet,
                                                  PSP_DEVINFO_DATA DeviceInfoData);
WINSETUPAPI BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);
/* DestinationInfFileNameSize counts characters, not bytes. DestinationInfFileNameComponent is set
   to point into the caller's destination buffer, so it lives no longer than that buffer. */
WINSETUPAPI BOOL WINAPI SetupCopyOEMInfW(PCWSTR SourceInfFileName, PCWSTR OEMSourceMediaLocation,
                                         DWORD OEMSourceMediaType, DWORD CopyStyle,
                                         PWSTR DestinationInfFileName, DWORD DestinationInfFileNameSize,
                                         PDWORD RequiredSize, PWSTR* DestinationInfFileNameComponent);

WIN_END_DECLS
