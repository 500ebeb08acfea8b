/* The multimedia driver interface: what an MME driver library exports and the
 * messages the multimedia system sends it.
 *
 * A driver library exports DriverProc for the driver messages (DRV_*) and
 * any of wodMessage, widMessage, modMessage and midMessage for its devices.
 * The multimedia system sends DRV_LOAD, DRV_ENABLE and DRV_OPEN when it loads
 * the library, DRVM_INIT to each message function, asks each for its device
 * count once, and before it frees the library sends DRVM_EXIT, DRV_CLOSE,
 * DRV_DISABLE and DRV_FREE. A driver reports back to the application with
 * DriverCallback. */
#pragma once

#include "mmsystem.h"

/* ---- Driver messages (DriverProc) ---- */

#define DRV_LOAD 0x0001
#define DRV_ENABLE 0x0002
#define DRV_OPEN 0x0003
#define DRV_CLOSE 0x0004
#define DRV_DISABLE 0x0005
#define DRV_FREE 0x0006
#define DRV_CONFIGURE 0x0007
#define DRV_QUERYCONFIGURE 0x0008
#define DRV_INSTALL 0x0009
#define DRV_REMOVE 0x000A
#define DRV_EXITSESSION 0x000B
#define DRV_POWER 0x000F
#define DRV_RESERVED 0x0800
#define DRV_USER 0x4000
#define DRV_PNPINSTALL (DRV_RESERVED + 11)

#define DRVCNF_CANCEL 0x0000
#define DRVCNF_OK 0x0001
#define DRVCNF_RESTART 0x0002

/* Messages every device message function gets from the system. */
#define DRVM_INIT 100
#define DRVM_EXIT 101
#define DRVM_DISABLE 102
#define DRVM_ENABLE 103
#define DRVM_USER 0x4000

/* ---- Wave output (wodMessage) ---- */
#define WODM_GETNUMDEVS 3
#define WODM_GETDEVCAPS 4
#define WODM_OPEN 5
#define WODM_CLOSE 6
#define WODM_PREPARE 7
#define WODM_UNPREPARE 8
#define WODM_WRITE 9
#define WODM_PAUSE 10
#define WODM_RESTART 11
#define WODM_RESET 12
#define WODM_GETPOS 13
#define WODM_GETPITCH 14
#define WODM_SETPITCH 15
#define WODM_GETVOLUME 16
#define WODM_SETVOLUME 17
#define WODM_GETPLAYBACKRATE 18
#define WODM_SETPLAYBACKRATE 19
#define WODM_BREAKLOOP 20

/* ---- Wave input (widMessage) ---- */
#define WIDM_GETNUMDEVS 50
#define WIDM_GETDEVCAPS 51
#define WIDM_OPEN 52
#define WIDM_CLOSE 53
#define WIDM_PREPARE 54
#define WIDM_UNPREPARE 55
#define WIDM_ADDBUFFER 56
#define WIDM_START 57
#define WIDM_STOP 58
#define WIDM_RESET 59
#define WIDM_GETPOS 60

/* ---- MIDI output (modMessage) ---- */
#define MODM_GETNUMDEVS 1
#define MODM_GETDEVCAPS 2
#define MODM_OPEN 3
#define MODM_CLOSE 4
#define MODM_PREPARE 5
#define MODM_UNPREPARE 6
#define MODM_DATA 7
#define MODM_LONGDATA 8
#define MODM_RESET 9
#define MODM_GETVOLUME 10
#define MODM_SETVOLUME 11

/* ---- MIDI input (midMessage) ---- */
#define MIDM_GETNUMDEVS 53
#define MIDM_GETDEVCAPS 54
#define MIDM_OPEN 55
#define MIDM_CLOSE 56
#define MIDM_PREPARE 57
#define MIDM_UNPREPARE 58
#define MIDM_ADDBUFFER 59
#define MIDM_START 60
#define MIDM_STOP 61
#define MIDM_RESET 62

/* What OPEN gives a wave driver (param 1; param 2 holds the open flags, and
 * the user word points at the instance word the driver fills). */
typedef struct waveopendesc_tag {
  HWAVE hWave;
  const WAVEFORMATEX* lpFormat;
  DWORD_PTR dwCallback;
  DWORD_PTR dwInstance;
  UINT uMappedDeviceID;
  DWORD_PTR dnDevNode;
} WAVEOPENDESC, *PWAVEOPENDESC, *LPWAVEOPENDESC;

typedef struct midiopenstrmid_tag {
  DWORD dwStreamID;
  UINT uDeviceID;
} MIDIOPENSTRMID;

typedef struct midiopendesc_tag {
  HMIDI hMidi;
  DWORD_PTR dwCallback;
  DWORD_PTR dwInstance;
  DWORD_PTR dnDevNode;
  DWORD cIds;
  MIDIOPENSTRMID rgIds[1];
} MIDIOPENDESC, *PMIDIOPENDESC, *LPMIDIOPENDESC;

/* DriverCallback's flags: the kind of callback (the high word of the open
 * flags), and DCB_NOSWITCH, which changes nothing here. */
#define DCB_NULL 0x0000
#define DCB_WINDOW 0x0001
#define DCB_TASK 0x0002
#define DCB_FUNCTION 0x0003
#define DCB_EVENT 0x0005
#define DCB_TYPEMASK 0x0007
#define DCB_NOSWITCH 0x0008

typedef LRESULT(CALLBACK* DRIVERPROC)(DWORD_PTR dwDriverId, HDRVR hdrvr, UINT msg, LPARAM lParam1, LPARAM lParam2);
typedef DWORD(APIENTRY* DRIVERMESSAGEPROC)(UINT uDeviceID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dwParam1,
                                          DWORD_PTR dwParam2);

WIN_BEGIN_DECLS

/* Delivers a driver's notification to the application the way its open
 * flags asked for: a posted window or thread message (wParam = the device
 * handle, lParam = dwParam1), a function call on the calling thread, or an
 * event set. Callable from any thread. TRUE when delivered. */
WINMMAPI BOOL WINAPI DriverCallback(DWORD_PTR dwCallback, DWORD dwFlags, HDRVR hDevice, DWORD dwMsg, DWORD_PTR dwUser,
                                    DWORD_PTR dwParam1, DWORD_PTR dwParam2);
/* The answer to driver messages a driver does not handle itself. */
WINMMAPI LRESULT WINAPI DefDriverProc(DWORD_PTR dwDriverIdentifier, HDRVR hdrvr, UINT uMsg, LPARAM lParam1,
                                      LPARAM lParam2);

WIN_END_DECLS
