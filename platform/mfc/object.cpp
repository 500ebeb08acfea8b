// Run-time classes, CObject, the exceptions and the hookable process exit.
#include <cstring>
#include <mutex>
#include <vector>

#include "afx.h"

namespace {

// Keeps the run-time class records by which objects are created, tested for kinship and found by
// name, along with the exception classes and the process exit. AFX_CLASSINIT objects add records
// to one list, which FromName searches under the same mutex; kinship is found by walking the base
// pointers in the records. The exit goes to the system unless a hook has been set.
std::mutex g_class_mutex;

// The list is a function-local static because AFX_CLASSINIT objects in other source files may run
// before this file's own statics are set up; the first call builds it.
std::vector<const CRuntimeClass*>& class_list() {
  static std::vector<const CRuntimeClass*> classes;
  return classes;
}

AFX_EXIT_HOOK g_exit_hook = nullptr;

void copy_message(LPSTR out, UINT size, const char* text) {
  if (out == nullptr || size == 0) return;
  // One byte is held back for the terminator: with size 5, "No error." is cut to "No e" and a NUL.
  size_t n = std::min<size_t>(std::strlen(text), size - 1);
  std::memcpy(out, text, n);
  out[n] = 0;
}

}  // namespace

// ---- CRuntimeClass ----

CObject* CRuntimeClass::CreateObject() const {
  // A class without a creation function cannot be made dynamically. The null result is told apart
  // from lack of memory by the last error; exceptions other than bad_alloc pass through to the
  // caller.
  if (m_pfnCreateObject == nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  try {
    return m_pfnCreateObject();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  // The walk starts at the class itself, so a class counts as derived from itself. A null
  // pBaseClass gives FALSE, since the loop ends before null is compared.
  for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass)
    if (c == pBaseClass) return TRUE;
  return FALSE;
}

const CRuntimeClass* PASCAL CRuntimeClass::FromName(LPCSTR lpszClassName) {
  if (lpszClassName == nullptr) return nullptr;
  std::lock_guard lock(g_class_mutex);
  for (const CRuntimeClass* c : class_list())
    if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0) return c;
  return nullptr;
}

AFX_CLASSINIT::AFX_CLASSINIT(const CRuntimeClass* pNewClass) {
  std::lock_guard lock(g_class_mutex);
  class_list().push_back(pNewClass);
}

// ---- CObject ----

const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr};
static const AFX_CLASSINIT _init_CObject(&CObject::classCObject);

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

void CObject::Serialize(CArchive&) {}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

// A schema of 0xFFFF, as in CObject's own record above, marks a class that cannot be serialized.
BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

// ---- exceptions ----

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)

BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  copy_message(lpszError, nMaxError, "");
  return FALSE;
}

BOOL CArchiveException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  static const char* const kCauses[] = {
      "No error.", "An unexpected archive error occurred.", "The archive cannot be written.",
      "The end of the archive was reached unexpectedly.", "The archive cannot be read.",
      "The archive has an invalid format.", "The archive holds an object of an unknown class.",
      "The archive holds an object of an unsupported version."};
  if (pnHelpContext) *pnHelpContext = 0;
  // Causes outside the table take the generic text, so a negative or too large m_cause does not
  // index past it.
  bool known = m_cause >= 0 && m_cause < static_cast<int>(std::size(kCauses));
  copy_message(lpszError, nMaxError, known ? kCauses[m_cause] : kCauses[genericException]);
  return TRUE;
}

// Exceptions are thrown as pointers to heap objects, so handlers must catch a pointer, and the one
// that ends the exception must delete it.
void AFXAPI AfxThrowUserException() { throw new CUserException; }
void AFXAPI AfxThrowArchiveException(int cause) { throw new CArchiveException(cause); }
void AFXAPI AfxThrowNotSupportedException() { throw new CNotSupportedException; }

// ---- process exit ----

AFX_EXIT_HOOK AFXAPI AfxSetExitProcessHook(AFX_EXIT_HOOK pfnHook) {
  AFX_EXIT_HOOK previous = g_exit_hook;
  g_exit_hook = pfnHook;
  return previous;
}

void AFXAPI AfxExitProcess(UINT nExitCode) {
  if (g_exit_hook == nullptr) ExitProcess(nExitCode);
  g_exit_hook(nExitCode);
  // A hook may return, yet callers rely on this function not returning. The throw unwinds the
  // stack and carries the exit code to whoever catches CProcessExit.
  throw CProcessExit{nExitCode};
}
