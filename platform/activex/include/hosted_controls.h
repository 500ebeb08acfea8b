// The controls a dialog can host by class id (a dial, a text read-out and a
// bar indicator), and what a control container speaks to them with.
//
// Each control is a window whose class is named by its class id in text
// form; AxRegisterControls makes the three classes known to the process
// (the class library's control container calls it). A dialog template
// hosts one by naming that class; its initial properties come as the
// item's creation data, lines "DISPID=VALUE" (decimal or 0x hex; the text
// of a string property as it stands), each ended by a NUL.
//
// Properties are reached by dispatch id with AXM_GETPROPERTY and
// AXM_SETPROPERTY. A control raises an event by sending its parent
// AXN_EVENT with an AXEVENT that lists the event's arguments.
#pragma once

#include <windows.h>

typedef LONG DISPID;
typedef unsigned short VARTYPE;

#ifndef VT_EMPTY
#define VT_EMPTY 0
#define VT_I2 2
#define VT_I4 3
#define VT_BSTR 8
#define VT_BOOL 11
#define VT_BYREF 0x4000
#endif

#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4

#define DISPID_CAPTION (-518)
#define DISPID_DBLCLICK (-601)

// The class ids, which are also the controls' window class names.
#define AX_CLASS_DIAL "{9A905420-364F-11CF-8377-F5ABEBDFD918}"
#define AX_CLASS_TEXT "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}"
#define AX_CLASS_INDICATOR "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}"

// The dial: a value in [min, max] (properties 8 and 16 are the same value),
// the knob's colour, and its range. It raises event 1 (one VT_I2 | VT_BYREF
// argument, the new value) whenever the value changes, whoever changed it,
// and not when the same value is written; a double click raises -601.
#define AX_DIAL_VALUE 8
#define AX_DIAL_PAN_VALUE 16
#define AX_DIAL_COLOR 13
#define AX_DIAL_MIN 17
#define AX_DIAL_MAX 18
#define AX_DIAL_CHANGE 1

// The text read-out: its caption drawn in the text colour on the back colour.
#define AX_TEXT_BACKCOLOR 1
#define AX_TEXT_FORECOLOR 2

// The bar indicator: a value between its minimum and maximum; vertical when
// it is taller than wide.
#define AX_INDICATOR_VALUE 13
#define AX_INDICATOR_MAX 14
#define AX_INDICATOR_MIN 15

// One property's value: vt is VT_I2, VT_I4, VT_BOOL (in lVal) or VT_BSTR
// (pszVal; on a get, a buffer of cchVal characters that receives the text).
struct AXPROPERTY {
  VARTYPE vt;
  LONG lVal;
  LPSTR pszVal;
  int cchVal;
};

// wParam: the dispatch id; lParam: AXPROPERTY*. TRUE when the control has
// the property (a get fills in vt and the value; a put converts the value to
// the property's type).
#define AXM_GETPROPERTY (WM_USER + 0x700)
#define AXM_SETPROPERTY (WM_USER + 0x701)

// Sent to the control's parent when an event is raised; wParam: the
// control's id, lParam: AXEVENT*.
#define AXN_EVENT 0x037E

#define AX_MAX_EVENT_ARGS 4
struct AXEVENT {
  HWND hwndFrom;
  UINT idFrom;
  DISPID dispid;
  UINT cArgs;
  VARTYPE vt[AX_MAX_EVENT_ARGS];  // each argument's type (VT_BYREF: pArg points to it)
  void* pArg[AX_MAX_EVENT_ARGS];  // each argument, by address
};

#ifdef __cplusplus
extern "C" {
#endif

// Registers the three controls' classes in this process (again: nothing).
BOOL WINAPI AxRegisterControls(void);

#ifdef __cplusplus
}
#endif
