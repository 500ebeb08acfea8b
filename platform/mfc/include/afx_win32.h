// The Windows declarations the class library builds on, and the few values
// of its own that Windows' headers do not carry.
#pragma once

#include <windows.h>
#include <winuser.h>
#include <wingdi.h>
#include <commctrl.h>

/* One message the library's maps use for every WM_CTLCOLORxxx message,
 * with the kind of control as CTLCOLOR_xxx. */
#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019
#endif
#ifndef CTLCOLOR_MSGBOX
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
#endif
/* The caret's timer: a message that starts no idle processing. */
#ifndef WM_SYSTIMER
#define WM_SYSTIMER 0x0118
#endif

/* Names the Windows headers give only with their A suffix. */
typedef CREATESTRUCTA* LPCREATESTRUCT;
typedef TEXTMETRICA* LPTEXTMETRIC;

/* GetNextWindow is a member of CWnd. */
#ifdef GetNextWindow
#undef GetNextWindow
#endif
