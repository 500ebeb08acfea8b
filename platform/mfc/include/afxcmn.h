// The common controls: trackbars, up-down controls, tab controls and
// progress bars; each wrapper sends the control's own messages.
#pragma once

#include <commctrl.h>

#include "afxwin.h"

// Range, position and tics live in the native trackbar and not in this object, so each accessor is
// a message to the control and needs its window to exist.
class CSliderCtrl : public CWnd {
  DECLARE_DYNAMIC(CSliderCtrl)
 public:
  CSliderCtrl() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int GetLineSize() const { return static_cast<int>(SendMessage(TBM_GETLINESIZE)); }
  // Answers with the line size in force before the call, so a caller can keep it and restore it
  // later; SetPageSize does the same for the page.
  int SetLineSize(int nSize) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, nSize)); }
  int GetPageSize() const { return static_cast<int>(SendMessage(TBM_GETPAGESIZE)); }
  int SetPageSize(int nSize) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, nSize)); }
  int GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX)); }
  int GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN)); }
  // The two ends are read by separate messages, each with the full width of an int, unlike the
  // packed form SetRange sends.
  void GetRange(int& nMin, int& nMax) const {
    nMin = GetRangeMin();
    nMax = GetRangeMax();
  }
  // With bRedraw FALSE the new end is stored but the trackbar is not repainted for it, which suits
  // several changes in a row; pass TRUE on the last one.
  void SetRangeMin(int nMin, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGEMIN, bRedraw, nMin); }
  void SetRangeMax(int nMax, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGEMAX, bRedraw, nMax); }
  // Both ends at once; the ends travel as 16-bit words, as in the message.
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE) {
    // nMin goes in the low word and nMax in the high one, so larger values lose their upper bits:
    // 70000 arrives as 4464. SetRangeMin and SetRangeMax send the whole int.
    SendMessage(TBM_SETRANGE, bRedraw, MAKELPARAM(nMin, nMax));
  }
  int GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
  // The TRUE asks the control to redraw with the thumb at its new place; without it the old
  // picture could stay.
  void SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, nPos); }
  // The frequency has an effect only on a trackbar made with TBS_AUTOTICKS; others get their tics
  // one by one through SetTic.
  void SetTicFreq(int nFreq) { SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(nFreq)); }
  BOOL SetTic(int nTic) { return static_cast<BOOL>(SendMessage(TBM_SETTIC, 0, nTic)); }
  void ClearTics(BOOL bRedraw = FALSE) { SendMessage(TBM_CLEARTICS, bRedraw); }
  // Packs both ends into 16-bit words as SetRange does. The FALSE means no redraw is asked for,
  // and the trackbar needs the TBS_ENABLESELRANGE style to have a selection at all.
  void SetSelection(int nMin, int nMax) { SendMessage(TBM_SETSEL, FALSE, MAKELPARAM(nMin, nMax)); }
  void ClearSel(BOOL bRedraw = FALSE) { SendMessage(TBM_CLEARSEL, bRedraw); }
};

class CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)
 public:
  CSpinButtonCtrl() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // The range in 16-bit words: nUpper travels in the low word, nLower in the high one.
  void SetRange(short nLower, short nUpper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower)); }
  // Sends each end in a parameter of its own, so values beyond 16 bits survive.
  void SetRange32(int nLower, int nUpper) { SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper); }
  DWORD GetRange() const { return static_cast<DWORD>(SendMessage(UDM_GETRANGE)); }
  void GetRange(int& lower, int& upper) const {
    DWORD r = GetRange();
    // The cast through short brings the sign back. For a range of -10 to 100 the answer is
    // 0xFFF60064: the high word 0xFFF6 becomes -10 rather than 65526, and the low word gives 100.
    lower = static_cast<short>(HIWORD(r));
    upper = static_cast<short>(LOWORD(r));
  }
  // The control writes straight into the caller's two ints, so nothing is packed or cut to 16
  // bits.
  void GetRange32(int& lower, int& upper) const {
    SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
  }
  // nPos is cut to 16 bits on the way in. The answer is the previous position, sign-extended from
  // its low word: 0xFFFB comes back as -5.
  int SetPos(int nPos) { return static_cast<short>(LOWORD(SendMessage(UDM_SETPOS, 0, MAKELPARAM(nPos, 0)))); }
  // The position; its high word is non-zero when the buddy's text is not a valid number.
  int GetPos() const { return static_cast<int>(SendMessage(UDM_GETPOS)); }
  int SetPos32(int nPos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, nPos)); }
  // pError receives non-zero when the position could not be read, and may be null when the caller
  // does not care.
  int GetPos32(BOOL* pError = nullptr) const {
    return static_cast<int>(SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(pError)));
  }
  // A null pWndBuddy sends a null handle. The result is the previous buddy, not the new one.
  CWnd* SetBuddy(CWnd* pWndBuddy) {
    return CWnd::FromHandle(reinterpret_cast<HWND>(
        SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(pWndBuddy ? pWndBuddy->m_hWnd : nullptr))));
  }
  CWnd* GetBuddy() const { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }
  // The base is 10 or 16; the result is the previous base, or 0 when nBase is neither.
  int SetBase(int nBase) { return static_cast<int>(SendMessage(UDM_SETBASE, static_cast<WPARAM>(nBase))); }
  UINT GetBase() const { return static_cast<UINT>(SendMessage(UDM_GETBASE)); }
  // pAccel must point to nAccel entries, sorted by rising nSec.
  BOOL SetAccel(int nAccel, UDACCEL* pAccel) {
    return static_cast<BOOL>(SendMessage(UDM_SETACCEL, static_cast<WPARAM>(nAccel), reinterpret_cast<LPARAM>(pAccel)));
  }
};

// The control only draws and tracks the tabs; showing the contents that belong to the selected tab
// is up to its owner.
class CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)
 public:
  CTabCtrl() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // The index the item got, or -1.
  LONG InsertItem(int nItem, TCITEM* pTabCtrlItem) {
    return static_cast<LONG>(SendMessage(TCM_INSERTITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
  }
  LONG InsertItem(int nItem, LPCSTR lpszItem);
  LONG InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, int nImage, LPARAM lParam);
  // Set the mask before the call, as it selects the fields to fill; for the text, pszText and
  // cchTextMax must also describe a buffer.
  BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const {
    return static_cast<BOOL>(SendMessage(TCM_GETITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
  }
  BOOL SetItem(int nItem, TCITEM* pTabCtrlItem) {
    return static_cast<BOOL>(SendMessage(TCM_SETITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
  }
  // Later tabs move down by one, so indexes kept by the caller go stale.
  BOOL DeleteItem(int nItem) { return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(nItem))); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
  int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
  int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
  // Selects without notifying; the previous selection, or -1.
  int SetCurSel(int nItem) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(nItem))); }
  int GetCurFocus() const { return static_cast<int>(SendMessage(TCM_GETCURFOCUS)); }
  // Unlike SetCurSel, this sends the selection-change notifications when the control lacks
  // TCS_BUTTONS; with that style it moves the focus alone.
  void SetCurFocus(int nItem) { SendMessage(TCM_SETCURFOCUS, static_cast<WPARAM>(nItem)); }
  BOOL GetItemRect(int nItem, LPRECT lpRect) const {
    return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
  }
  // bLarger: the window rectangle for a display area; else the display area of a window rectangle.
  void AdjustRect(BOOL bLarger, LPRECT lpRect) { SendMessage(TCM_ADJUSTRECT, bLarger, reinterpret_cast<LPARAM>(lpRect)); }
  int GetRowCount() const { return static_cast<int>(SendMessage(TCM_GETROWCOUNT)); }
  // The caller fills in the point; the control fills in the flags and answers with the tab's
  // index, or -1.
  int HitTest(TCHITTESTINFO* pHitTestInfo) const {
    return static_cast<int>(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
  }
};

class CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
 public:
  CProgressCtrl() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // The ends travel as 16-bit words, as in the message; SetRange32 takes any.
  void SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
  void SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper); }
  void GetRange(int& nLower, int& nUpper) const {
    // FALSE only chooses which limit is the message's return value, which is dropped here: both
    // limits are taken from the structure.
    PBRANGE range{};
    SendMessage(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    nLower = range.iLow;
    nUpper = range.iHigh;
  }
  // Each returns the position before.
  int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
  int SetPos(int nPos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos))); }
  // Moves relative to the current position: at 30, an offset of 20 leads to 50 and returns 30.
  int OffsetPos(int nPos) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(nPos))); }
  // The answer is the previous step increment, not a position.
  int SetStep(int nStep) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(nStep))); }
  // Advances by the increment from SetStep, and starts over from the beginning once the position
  // passes the maximum.
  int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};
