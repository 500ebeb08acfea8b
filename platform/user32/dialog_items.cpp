// The controls of a dialog by their ids: finding them, their texts and
// numbers, and the check state of buttons.
#include <windows.h>
#include <winuser.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <string>

#include "handles.h"
#include "window_tree.h"

using namespace user32;

extern "C" {

// Only the direct children of the dialog are searched, as in Windows.
HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
  if (!IsWindow(hDlg)) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
  for (uint32_t c : tree::children(tree::value_of(hDlg))) {
    tree::Info info;
    // The id is compared as a signed int, so an id passed as -1 matches one stored as 0xFFFFFFFF.
    // When several children share an id, the first in the order of tree::children wins, and every
    // other function here that looks a control up by id inherits that choice.
    if (tree::info(c, &info) && static_cast<int>(info.id) == nIDDlgItem) return tree::hwnd_of(c);
  }
  return k32::fail(ERROR_CONTROL_ID_NOT_FOUND, HWND(nullptr));
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
  tree::Info info;
  if (!tree::info(hWnd, &info)) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, 0);
  // Only a child window has a control id; any other window gives 0, without the error set above
  // for an invalid handle.
  return info.child ? static_cast<int>(info.id) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  if (item == nullptr) return FALSE;
  return SetWindowTextA(item, lpString);
}

UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
  // Emptied before the lookup, so that a caller who ignores the result still reads an empty string
  // when the control does not exist.
  if (lpString != nullptr && cchMax > 0) lpString[0] = 0;
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  if (item == nullptr) return 0;
  int n = GetWindowTextA(item, lpString, cchMax);
  return n > 0 ? static_cast<UINT>(n) : 0;
}

BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
  // The longest text is "-2147483648", 11 characters and the terminator, so 16 bytes hold either
  // format.
  char text[16];
  if (bSigned)
    std::snprintf(text, sizeof text, "%d", static_cast<int>(uValue));
  else
    std::snprintf(text, sizeof text, "%u", uValue);
  return SetDlgItemTextA(hDlg, nIDDlgItem, text);
}

// Spaces around the number are allowed; anything else, or a number out of
// range, is not translated.
UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
  // Cleared first, so each early return below reports failure; the flag is what tells a real 0
  // from text that is no number.
  if (lpTranslated) *lpTranslated = FALSE;
  char text[64];
  if (GetDlgItem(hDlg, nIDDlgItem) == nullptr) return 0;
  GetDlgItemTextA(hDlg, nIDDlgItem, text, sizeof text);
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  // A minus sign counts only for a signed read. Unsigned, "-5" stops at the digit test below and
  // gives 0, not translated.
  if (*p == '-' && bSigned) {
    negative = true;
    ++p;
  } else if (*p == '+') {
    ++p;
  }
  if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
  unsigned long long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    value = value * 10 + static_cast<unsigned>(*p - '0');
    // Tested after each digit, so the 64-bit value cannot overflow however many digits follow.
    if (value > 0xFFFFFFFFull) return 0;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != 0) return 0;
  if (bSigned) {
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    if (negative ? value > 0x80000000ull : value > static_cast<unsigned long long>(INT_MAX)) return 0;
    if (lpTranslated) *lpTranslated = TRUE;
    // Negated in 64 bits, because the magnitude 0x80000000 does not fit an int. For "-5" the
    // caller gets 0xFFFFFFFB and casts it back.
    long long v = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
    return static_cast<UINT>(static_cast<int>(v));
  }
  if (lpTranslated) *lpTranslated = TRUE;
  return static_cast<UINT>(value);
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND item = GetDlgItem(hDlg, nIDButton);
  if (item == nullptr) return FALSE;
  SendMessageA(item, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  HWND item = GetDlgItem(hDlg, nIDButton);
  // The same value as BST_UNCHECKED, so a missing control reads as an unchecked one.
  if (item == nullptr) return 0;
  return static_cast<UINT>(SendMessageA(item, BM_GETCHECK, 0, 0));
}

// Every button of the dialog whose id lies in the range is checked or
// unchecked; nothing is sent to the parent.
BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  if (!IsWindow(hDlg)) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  for (uint32_t c : tree::children(tree::value_of(hDlg))) {
    tree::Info info;
    if (!tree::info(c, &info)) continue;
    int id = static_cast<int>(info.id);
    if (id < nIDFirstButton || id > nIDLastButton) continue;
    // With the range 101 to 103 and 102 to check, 101 and 103 are cleared and 102 is set. An
    // nIDCheckButton outside the range clears them all.
    SendMessageA(tree::hwnd_of(c), BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  if (item == nullptr) return 0;
  return SendMessageA(item, Msg, wParam, lParam);
}

}  // extern "C"
