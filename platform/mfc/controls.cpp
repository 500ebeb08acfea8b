// The standard control wrappers' calls that do more than send one message.
#include "afxwin.h"

IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

namespace {

// Reads a list item's text into rString, given the length the control
// reported for it (negative for an index out of range, which empties the
// string) and the call that copies the text into a buffer of that length.
template <typename CopyText>
void ReadItemText(CString& rString, int length, CopyText copyText) {
  // Stops before copyText, which would otherwise be called with an index the control has just
  // refused.
  if (length < 0) {
    rString.Empty();
    return;
  }
  // GetBuffer leaves room for the terminating zero beyond the length, which the control writes as
  // well.
  int got = copyText(rString.GetBuffer(length));
  // A failed copy answers a negative number, which becomes 0 here. Passed on as -1, it would make
  // ReleaseBuffer measure whatever the buffer holds. For a three-letter item, length and got are
  // both 3.
  rString.ReleaseBuffer(got < 0 ? 0 : got);
}

}  // namespace

BOOL CButton::Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create("BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

// Returns the image shown before, or null. The button does not take ownership, so the caller must
// keep the bitmap alive while it is shown and delete it afterwards.
HBITMAP CButton::SetBitmap(HBITMAP hBitmap) {
  return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
}
HBITMAP CButton::GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(BM_GETIMAGE, IMAGE_BITMAP)); }
HICON CButton::SetIcon(HICON hIcon) {
  return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(hIcon)));
}
HICON CButton::GetIcon() const { return reinterpret_cast<HICON>(SendMessage(BM_GETIMAGE, IMAGE_ICON)); }

BOOL CStatic::Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create("STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
}

HBITMAP CStatic::SetBitmap(HBITMAP hBitmap) {
  return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
}
HBITMAP CStatic::GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }
HICON CStatic::SetIcon(HICON hIcon) {
  // STM_SETICON takes the icon in wParam, unlike STM_SETIMAGE above, which has the image type
  // there and the handle in lParam.
  return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(hIcon)));
}
HICON CStatic::GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create("EDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
  DWORD start = 0, end = 0;
  // The positions come back through the pointers, because the message's own result packs both into
  // 16 bits each and cannot hold positions above 65535.
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  nStartChar = static_cast<int>(start);
  nEndChar = static_cast<int>(end);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
  // From 0 to -1 selects the whole text, and a start of -1 removes the selection.
  SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
  // Setting the selection does not scroll by itself, so the caret is brought into view separately
  // unless the caller declines.
  if (!bNoScroll) SendMessage(EM_SCROLLCARET);
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create("LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CListBox::GetText(int nIndex, CString& rString) const {
  // The length is asked for first, so the buffer fits the item. An index out of range gives a
  // negative length and so an empty string.
  ReadItemText(rString, GetTextLen(nIndex), [&](LPSTR buffer) { return GetText(nIndex, buffer); });
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create("COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CComboBox::GetLBText(int nIndex, CString& rString) const {
  // Works as CListBox::GetText does, with the combo box's own messages for the length and the
  // text.
  ReadItemText(rString, GetLBTextLen(nIndex), [&](LPSTR buffer) { return GetLBText(nIndex, buffer); });
}

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create("SCROLLBAR", nullptr, dwStyle, rect, pParentWnd, nID);
}

// SB_CTL names the control itself as the bar to show or hide, not a bar on a window's edge.
void CScrollBar::ShowScrollBar(BOOL bShow) { CWnd::ShowScrollBar(SB_CTL, bShow); }
