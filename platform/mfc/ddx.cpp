// Dialog data exchange between members and controls.
#include <cerrno>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "system_calls.h"
#include "thread_state.h"

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

// Finds the control and remembers it for Fail. A missing control throws, so the exchange functions
// can use the handle without a test.
HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND hWndCtrl = nullptr;
  if (m_pDlgWnd != nullptr) m_pDlgWnd->GetDlgItem(nIDC, &hWndCtrl);
  if (hWndCtrl == nullptr) AfxThrowNotSupportedException();
  m_hWndLastControl = hWndCtrl;
  m_bEditLastControl = FALSE;
  return hWndCtrl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND hWndCtrl = PrepareCtrl(nIDC);
  // Set after PrepareCtrl, which clears it.
  m_bEditLastControl = TRUE;
  return hWndCtrl;
}

void CDataExchange::Fail() {
  // When values go to the controls the user has typed nothing wrong, so the focus stays where it
  // is.
  if (!m_bSaveAndValidate) AfxThrowUserException();
  if (m_hWndLastControl != nullptr && ::IsWindow(m_hWndLastControl)) {
    ::SetFocus(m_hWndLastControl);
    // Selects the whole text, so that typing replaces the refused value. Fail always ends by
    // throwing.
    if (m_bEditLastControl) ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // The exchange runs repeatedly for the same dialog, but a control is attached only once.
  if (rControl.m_hWnd != nullptr) return;
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(hWndCtrl)) AfxThrowNotSupportedException();
}

namespace {

CString text_of(HWND hWnd) {
  CString s;
  // The length excludes the terminating zero, hence n + 1 below.
  int n = ::GetWindowTextLengthA(hWnd);
  if (n > 0) {
    ::GetWindowTextA(hWnd, s.GetBuffer(n), n + 1);
    s.ReleaseBuffer();
  }
  return s;
}

// The text is set only when it differs, so an unchanged value sends the
// control no new text (and an edit no EN_CHANGE).
void put_text(HWND hWnd, const char* text) {
  if (text_of(hWnd) != text) ::SetWindowTextA(hWnd, text);
}

[[noreturn]] void fail_with(CDataExchange* pDX, const char* prompt) {
  // Shown before Fail, so that the focus goes to the control after the box has closed.
  AfxMessageBox(prompt, MB_ICONEXCLAMATION);
  pDX->Fail();
}

// The whole text as a number in [lo, hi], blanks around it allowed.
bool parse_integer(const CString& text, bool is_signed, long long lo, long long hi, long long& out) {
  const char* s = text.GetString();
  char* end = nullptr;
  // strtoll and strtoull set errno on failure but do not clear it on success.
  errno = 0;
  long long v;
  if (is_signed) {
    v = std::strtoll(s, &end, 10);
  } else {
    while (*s == ' ' || *s == '\t') ++s;
    // strtoull would accept a minus sign and wrap "-1" round to a huge number.
    if (*s == '-') return false;
    unsigned long long u = std::strtoull(s, &end, 10);
    if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return false;
    v = static_cast<long long>(u);
  }
  if (end == s || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Refuses trailing text such as "12x" and values outside the member's type: for a BYTE, "300"
  // fails as 300 > 255.
  if (*end != 0 || v < lo || v > hi) return false;
  out = v;
  return true;
}

template <class T>
void exchange_integer(CDataExchange* pDX, int nIDC, T& value, bool is_signed) {
  HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    long long v = 0;
    if (!parse_integer(text_of(hWndCtrl), is_signed, static_cast<long long>(std::numeric_limits<T>::min()),
                       static_cast<long long>(std::numeric_limits<T>::max()), v))
      fail_with(pDX, is_signed ? "Please enter an integer." : "Please enter a positive integer.");
    // Reached only with a valid number, since fail_with does not return. After bad input the
    // member keeps its old value.
    value = static_cast<T>(v);
  } else {
    char buffer[32];
    if (is_signed)
      std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
    else
      std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(value));
    put_text(hWndCtrl, buffer);
  }
}

template <class T>
void exchange_real(CDataExchange* pDX, int nIDC, T& value, int digits) {
  HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    CString text = text_of(hWndCtrl);
    const char* s = text.GetString();
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s, &end);
    // Trailing blanks are skipped only after a number was found, so blank text is refused.
    if (end != s)
      while (*end == ' ' || *end == '\t') ++end;
    bool ok = end != s && *end == 0 && errno != ERANGE;
    // A float needs its own limit: 1e39 fits a double but is above FLT_MAX.
    if (ok && sizeof(T) == sizeof(float) && (v > FLT_MAX || v < -FLT_MAX)) ok = false;
    if (!ok) fail_with(pDX, "Please enter a number.");
    value = static_cast<T>(v);
  } else {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
    put_text(hWndCtrl, buffer);
  }
}

}  // namespace

// Text is taken as it stands, without any check, so this exchange fails only when the control is
// missing.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = text_of(hWndCtrl);
  else
    put_text(hWndCtrl, value);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value) { exchange_integer(pDX, nIDC, value, true); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { exchange_integer(pDX, nIDC, value, false); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value) { exchange_integer(pDX, nIDC, value, true); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, short& value) { exchange_integer(pDX, nIDC, value, true); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) { exchange_integer(pDX, nIDC, value, false); }
// Showing FLT_DIG digits, which is 6, makes 0.1f appear as "0.1". The double's 15 digits would
// show the float's rounding error.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value) { exchange_real(pDX, nIDC, value, FLT_DIG); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value) { exchange_real(pDX, nIDC, value, DBL_DIG); }
