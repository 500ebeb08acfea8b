// The standard controls: each wrapper sends the control's own messages.
#pragma once

#include "afx_wnd.h"

// Thin wrappers that turn method calls into the messages of the standard Windows controls. State
// such as text, selection, items and scroll position lives in the control's window, so getters ask
// it anew each time and the classes here declare no data members. A wrapper therefore needs an
// attached window before its message methods mean anything. List and combo boxes funnel their
// string messages through a private Send, and return the control's own answers, error codes
// included.
class CBitmap;

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  CButton() = default;
  BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
  void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
  // The answer mixes several bits: the check state with the pushed and focus flags. A checked
  // button that has the focus gives 0x0009, so mask it before comparing.
  UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
  // Changes only the pressed look; the check state stays as it is and no click is reported to the
  // parent.
  void SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(bHighlight)); }
  // The low 16 bits of a window style belong to the control class and the high ones are the
  // general WS_ flags. For example, 0x50000003 (a visible child auto check box) gives 3.
  UINT GetButtonStyle() const { return static_cast<UINT>(GetStyle() & 0xFFFF); }
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) { SendMessage(BM_SETSTYLE, nStyle, bRedraw); }
  HBITMAP SetBitmap(HBITMAP hBitmap);
  HBITMAP GetBitmap() const;
  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;
};

class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  CStatic() = default;
  BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xffff);

  HBITMAP SetBitmap(HBITMAP hBitmap);
  HBITMAP GetBitmap() const;
  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;
};

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  CEdit() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // Zero asks for the control's largest limit, not for an empty field. The limit holds for what
  // the user enters; text already there or set by the program is not cut.
  void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars)); }
  void SetLimitText(UINT nMax) { SendMessage(EM_SETLIMITTEXT, nMax); }
  UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
  BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, bReadOnly)); }
  // Start in the low word, end in the high word: a selection from 2 to 5 gives 0x00050002.
  // Positions beyond 65535 do not fit this form; the overload with two ints avoids the packing.
  DWORD GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
  void GetSel(int& nStartChar, int& nEndChar) const;
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE) {
    // The SHORT casts keep the sign, so a word of 0xFFFF arrives as -1 and not 65535. 0xFFFF0000
    // thus becomes start 0, end -1, which selects all the text. The packed form consequently
    // reaches only positions up to 32767.
    SetSel(static_cast<SHORT>(LOWORD(dwSelection)), static_cast<SHORT>(HIWORD(dwSelection)), bNoScroll);
  }
  // With nothing selected, the text is inserted at the caret.
  void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE) {
    SendMessage(EM_REPLACESEL, bCanUndo, reinterpret_cast<LPARAM>(lpszNewText));
  }
  BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
  void SetModify(BOOL bModified = TRUE) { SendMessage(EM_SETMODIFY, bModified); }
  int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
  BOOL CanUndo() const { return static_cast<BOOL>(SendMessage(EM_CANUNDO)); }
  BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
  void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
  void Clear() { SendMessage(WM_CLEAR); }
  void Copy() { SendMessage(WM_COPY); }
  void Cut() { SendMessage(WM_CUT); }
  void Paste() { SendMessage(WM_PASTE); }
  // The BYTE cast stops sign extension where char is signed: 0x95 would otherwise be sent as a
  // huge WPARAM. Zero makes the control show the typed characters again.
  void SetPasswordChar(char ch) { SendMessage(EM_SETPASSWORDCHAR, static_cast<BYTE>(ch)); }
};

class CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
 public:
  CListBox() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // Indexes, or LB_ERR / LB_ERRSPACE as the control answers.
  int AddString(LPCSTR lpszItem) { return Send(LB_ADDSTRING, 0, lpszItem); }
  // An index of -1 appends. Unlike AddString, this does not sort, even in a list with LBS_SORT.
  int InsertString(int nIndex, LPCSTR lpszItem) { return Send(LB_INSERTSTRING, nIndex, lpszItem); }
  // Returns the number of items left. Later items move down by one, so a loop that deletes several
  // should run from the last index to the first.
  int DeleteString(UINT nIndex) { return static_cast<int>(SendMessage(LB_DELETESTRING, nIndex)); }
  void ResetContent() { SendMessage(LB_RESETCONTENT); }
  int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
  int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
  // For single-selection lists. -1 clears the selection and then LB_ERR comes back although
  // nothing failed.
  int SetCurSel(int nSelect) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(nSelect))); }
  int GetSel(int nIndex) const { return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(nIndex))); }
  int SetSel(int nIndex, BOOL bSelect = TRUE) {
    // This message takes the state in wParam and the index in lParam, the reverse of most item
    // messages here. It is for multiple-selection lists, where index -1 means all items.
    return static_cast<int>(SendMessage(LB_SETSEL, bSelect, nIndex));
  }
  int GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }
  // The control is not told the buffer's size, so the caller must provide at least
  // GetTextLen(nIndex) + 1 characters.
  int GetText(int nIndex, LPSTR lpszBuffer) const {
    return static_cast<int>(SendMessage(LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
  }
  // An index out of range leaves rString empty.
  void GetText(int nIndex, CString& rString) const;
  int GetTextLen(int nIndex) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(nIndex))); }
  int GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
  int SetTopIndex(int nIndex) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(nIndex))); }
  // Matches a prefix without regard to case, starting after nStartAfter and wrapping round to the
  // top; -1 searches from the first item.
  int FindString(int nStartAfter, LPCSTR lpszItem) const { return Send(LB_FINDSTRING, nStartAfter, lpszItem); }
  int FindStringExact(int nIndexStart, LPCSTR lpszFind) const { return Send(LB_FINDSTRINGEXACT, nIndexStart, lpszFind); }
  int SelectString(int nStartAfter, LPCSTR lpszItem) { return Send(LB_SELECTSTRING, nStartAfter, lpszItem); }
  // LB_ERR comes back as a value with all bits set, which looks the same as a stored -1.
  DWORD_PTR GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
  }
  int SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
  }
  int GetCaretIndex() const { return static_cast<int>(SendMessage(LB_GETCARETINDEX)); }
  int SetCaretIndex(int nIndex, BOOL bScroll = TRUE) {
    return static_cast<int>(SendMessage(LB_SETCARETINDEX, static_cast<WPARAM>(nIndex), bScroll));
  }

 private:
  // A negative n is sign-extended by the cast, so -1 reaches the control as the -1 its messages
  // expect. It is const because the object itself does not change, which lets the const searches
  // share it.
  int Send(UINT msg, int n, LPCSTR text) const {
    return static_cast<int>(SendMessage(msg, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(text)));
  }
};

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  CComboBox() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // Indexes, or CB_ERR / CB_ERRSPACE as the control answers.
  int AddString(LPCSTR lpszString) { return Send(CB_ADDSTRING, 0, lpszString); }
  int InsertString(int nIndex, LPCSTR lpszString) { return Send(CB_INSERTSTRING, nIndex, lpszString); }
  int DeleteString(UINT nIndex) { return static_cast<int>(SendMessage(CB_DELETESTRING, nIndex)); }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
  int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
  int SetCurSel(int nSelect) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(nSelect))); }
  // As with a list box, the buffer must hold GetLBTextLen(nIndex) + 1 characters, since no size is
  // passed.
  int GetLBText(int nIndex, LPSTR lpszText) const {
    return static_cast<int>(SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszText)));
  }
  // An index out of range leaves rString empty.
  void GetLBText(int nIndex, CString& rString) const;
  int GetLBTextLen(int nIndex) const { return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex))); }
  int FindString(int nStartAfter, LPCSTR lpszString) const { return Send(CB_FINDSTRING, nStartAfter, lpszString); }
  int FindStringExact(int nIndexStart, LPCSTR lpszFind) const { return Send(CB_FINDSTRINGEXACT, nIndexStart, lpszFind); }
  int SelectString(int nStartAfter, LPCSTR lpszString) { return Send(CB_SELECTSTRING, nStartAfter, lpszString); }
  DWORD_PTR GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
  }
  int SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
  }
  void ShowDropDown(BOOL bShowIt = TRUE) { SendMessage(CB_SHOWDROPDOWN, bShowIt); }
  BOOL GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
  BOOL LimitText(int nMaxChars) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(nMaxChars))); }
  // Packed like an edit control's selection: start in the low word, end in the high word.
  DWORD GetEditSel() const { return static_cast<DWORD>(SendMessage(CB_GETEDITSEL)); }
  BOOL SetEditSel(int nStartChar, int nEndChar) {
    // Unlike EM_SETSEL, both positions share lParam as 16-bit words and wParam stays zero. Start 0
    // with end -1 packs to 0xFFFF0000 and selects everything; a start of -1 removes the selection.
    return static_cast<BOOL>(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar)));
  }

 private:
  int Send(UINT msg, int n, LPCSTR text) const {
    return static_cast<int>(SendMessage(msg, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(text)));
  }
};

class CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)
 public:
  CScrollBar() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int GetScrollPos() const { return static_cast<int>(SendMessage(SBM_GETPOS)); }
  // Returns the previous position, not the new one.
  int SetScrollPos(int nPos, BOOL bRedraw = TRUE) {
    return static_cast<int>(SendMessage(SBM_SETPOS, static_cast<WPARAM>(nPos), bRedraw));
  }
  void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const {
    SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(lpMinPos), reinterpret_cast<LPARAM>(lpMaxPos));
  }
  void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) {
    // SBM_SETRANGE has no redraw parameter, so the choice is made by message: the REDRAW variant
    // also repaints the bar.
    SendMessage(bRedraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(nMinPos), nMaxPos);
  }
  // The flags name the arrows to disable; ESB_ENABLE_BOTH is zero, so the default enables both.
  BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH) {
    return static_cast<BOOL>(SendMessage(SBM_ENABLE_ARROWS, nArrowFlags));
  }
  void ShowScrollBar(BOOL bShow = TRUE);
};
