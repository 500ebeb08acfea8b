// CFileDialog over the common open and save dialogs.
#include <cstring>

#include "afxdlgs.h"

// Wraps the system's open and save dialogs. The constructor fills one OPENFILENAME whose pointers
// lead into the object's own buffers and strings, DoModal hands it to the system, and the getters
// cut the chosen path into parts.
IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog) {
  m_pParentWnd = pParentWnd;
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = sizeof m_szFileName;
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
  m_ofn.Flags = dwFlags;
  m_ofn.hInstance = AfxGetResourceHandle();
  if (lpszDefExt != nullptr) {
    m_strDefExt = lpszDefExt;
    m_ofn.lpstrDefExt = m_strDefExt;
  }
  if (lpszFileName != nullptr) {
    // At most size minus one bytes are copied; a longer name is cut and the last byte is left for
    // the terminator.
    size_t n = std::min(std::strlen(lpszFileName), sizeof m_szFileName - 1);
    std::memcpy(m_szFileName, lpszFileName, n);
  }
  if (lpszFilter != nullptr) {
    m_strFilter = lpszFilter;
    // The dialog takes the pairs separated by NULs; the text ends with two.
    m_strFilter.Replace('|', '\0');
    // The pointer is taken after Replace, which may move the text. "Text|*.txt||" has become
    // "Text", NUL, "*.txt", NUL, NUL.
    m_ofn.lpstrFilter = m_strFilter;
  }
}

INT_PTR CFileDialog::DoModal() {
  CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
  CWnd* owner = parent ? parent->GetTopLevelParent() : nullptr;
  m_ofn.hwndOwner = owner ? owner->m_hWnd : nullptr;
  BOOL chosen = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
  // A failure of the system's dialog also comes back as IDCANCEL.
  return chosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(m_ofn.lpstrFile); }

CString CFileDialog::GetFileName() const {
  CString path = GetPathName();
  int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
  return slash >= 0 ? path.Mid(slash + 1) : path;
}

CString CFileDialog::GetFileExt() const {
  CString name = GetFileName();
  // The dot is sought in the name alone, so "C:\v1.2\readme" has no extension; "a.tar.gz" gives
  // "gz".
  int dot = name.ReverseFind('.');
  return dot >= 0 ? name.Mid(dot + 1) : CString();
}

CString CFileDialog::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  // Cuts at the same last dot: "a.tar.gz" gives "a.tar".
  return dot >= 0 ? name.Left(dot) : name;
}
