// The class library's foundation: objects with run-time class information,
// strings, the object array, archives, exceptions and the process exit that
// tests can intercept.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>
#include <vector>

#ifndef PASCAL
#define PASCAL
#endif
#ifndef AFXAPI
#define AFXAPI
#endif
#ifndef AFX_CDECL
#define AFX_CDECL
#endif
#ifndef afx_msg
#define afx_msg
#endif

#ifndef ASSERT
#define ASSERT(f) ((void)0)
#endif
#ifndef VERIFY
#define VERIFY(f) ((void)(f))
#endif
#ifndef ASSERT_VALID
#define ASSERT_VALID(p) ((void)0)
#endif
#ifndef TRACE
#define TRACE(...) ((void)0)
#endif
#ifndef UNUSED_ALWAYS
#define UNUSED_ALWAYS(x) ((void)(x))
#endif

class CObject;
class CArchive;
struct CRuntimeClass;

// A position in a collection (an opaque value to callers).
struct __POSITION {};
typedef __POSITION* POSITION;

// ---------------------------------------------------------------------------
// Run-time class information

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;                     // 0xFFFF for classes that are not serialisable
  CObject* (*m_pfnCreateObject)();    // null for classes that cannot be made by name
  const CRuntimeClass* m_pBaseClass;  // null for CObject

  // A new object of this class; null (with ERROR_NOT_SUPPORTED) when the
  // class cannot be created dynamically, or when allocation fails.
  CObject* CreateObject() const;
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
  // The class of that name among every class with IMPLEMENT_DYNAMIC and its
  // kin in this process; null when there is none.
  static const CRuntimeClass* PASCAL FromName(LPCSTR lpszClassName);
};

// Adds a class to the list that FromName searches.
struct AFX_CLASSINIT {
  explicit AFX_CLASSINIT(const CRuntimeClass* pNewClass);
};

#define RUNTIME_CLASS(class_name) (const_cast<CRuntimeClass*>(&class_name::class##class_name))

#define DECLARE_DYNAMIC(class_name)               \
 public:                                          \
  static const CRuntimeClass class##class_name;   \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* PASCAL CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                        \
  const CRuntimeClass class_name::class##class_name = {#class_name,          sizeof(class class_name),  \
                                                       wSchema,              pfnNew,                    \
                                                       RUNTIME_CLASS(base_class_name)};                 \
  CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }             \
  static const AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                   \
  CObject* PASCAL class_name::CreateObject() { return new class_name; } \
  AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)             \
  CObject* PASCAL class_name::CreateObject() { return new class_name; } \
  AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)

#define DYNAMIC_DOWNCAST(class_name, object) dynamic_cast<class_name*>(object)
#define STATIC_DOWNCAST(class_name, object) static_cast<class_name*>(object)

// ---------------------------------------------------------------------------
// CObject

class CObject {
 public:
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;

  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const {}

  BOOL IsKindOf(const CRuntimeClass* pClass) const;
  BOOL IsSerializable() const;

  static const CRuntimeClass classCObject;

  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;

 protected:
  CObject() = default;
};

// ---------------------------------------------------------------------------
// Exceptions (thrown as pointers; the catcher calls Delete)

class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  CException() = default;
  void Delete() { delete this; }
  virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const;
};

// What UpdateData's validation throws once it has told the user.
class CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)
};

class CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
 public:
  enum { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
  explicit CArchiveException(int cause = none) : m_cause(cause) {}
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
  int m_cause;
};

class CNotSupportedException : public CException {
  DECLARE_DYNAMIC(CNotSupportedException)
};

[[noreturn]] void AFXAPI AfxThrowUserException();
[[noreturn]] void AFXAPI AfxThrowArchiveException(int cause);
[[noreturn]] void AFXAPI AfxThrowNotSupportedException();

// ---------------------------------------------------------------------------
// Ending the process from anywhere in a program

// What AfxExitProcess throws once the exit hook has returned: the stack
// unwinds to AfxWinMain, which returns the code, or to a test that catches it.
struct CProcessExit {
  UINT m_nExitCode;
};

typedef void (*AFX_EXIT_HOOK)(UINT nExitCode);

// Installs the function AfxExitProcess calls instead of ending the process;
// null restores the real exit. Returns the previous hook.
AFX_EXIT_HOOK AFXAPI AfxSetExitProcessHook(AFX_EXIT_HOOK pfnHook);

// Ends the process with the code. With a hook installed the hook is called
// and CProcessExit is thrown instead, so nothing after the call runs.
[[noreturn]] void AFXAPI AfxExitProcess(UINT nExitCode);

// ---------------------------------------------------------------------------
// CString

class CString {
 public:
  CString() = default;
  CString(const CString& src) = default;
  CString(CString&& src) noexcept = default;
  // A string id made with MAKEINTRESOURCE loads that string resource.
  CString(LPCSTR lpsz);
  CString(LPCSTR lpch, int nLength);
  CString(char ch, int nRepeat = 1);
  explicit CString(const std::string& s) : m_str(s) {}
  ~CString() = default;

  CString& operator=(const CString& src) = default;
  CString& operator=(CString&& src) noexcept = default;
  CString& operator=(LPCSTR lpsz);
  CString& operator=(char ch);

  int GetLength() const { return static_cast<int>(m_str.size()); }
  BOOL IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }

  // Out of range indexes give 0 (reads) or change nothing (writes).
  char GetAt(int nIndex) const;
  char operator[](int nIndex) const { return GetAt(nIndex); }
  void SetAt(int nIndex, char ch);

  operator LPCSTR() const { return m_str.c_str(); }
  LPCSTR GetString() const { return m_str.c_str(); }
  const std::string& str() const { return m_str; }

  CString& operator+=(const CString& s);
  CString& operator+=(LPCSTR lpsz);
  CString& operator+=(char ch);
  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, LPCSTR b);
  friend CString operator+(LPCSTR a, const CString& b);
  friend CString operator+(const CString& a, char b);
  friend CString operator+(char a, const CString& b);

  int Compare(LPCSTR lpsz) const;
  int CompareNoCase(LPCSTR lpsz) const;
  int Collate(LPCSTR lpsz) const { return Compare(lpsz); }

  CString Mid(int nFirst) const;
  CString Mid(int nFirst, int nCount) const;
  CString Left(int nCount) const;
  CString Right(int nCount) const;
  CString SpanIncluding(LPCSTR lpszCharSet) const;
  CString SpanExcluding(LPCSTR lpszCharSet) const;

  void MakeUpper();
  void MakeLower();
  void MakeReverse();
  int Replace(char chOld, char chNew);
  int Replace(LPCSTR lpszOld, LPCSTR lpszNew);
  int Remove(char ch);
  int Insert(int nIndex, char ch);
  int Insert(int nIndex, LPCSTR psz);
  int Delete(int nIndex, int nCount = 1);

  void TrimLeft();
  void TrimLeft(char chTarget);
  void TrimLeft(LPCSTR lpszTargets);
  void TrimRight();
  void TrimRight(char chTarget);
  void TrimRight(LPCSTR lpszTargets);
  void Trim() {
    TrimRight();
    TrimLeft();
  }

  // -1 when not found.
  int Find(char ch, int nStart = 0) const;
  int Find(LPCSTR lpszSub, int nStart = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(LPCSTR lpszCharSet) const;

  // printf formatting.
  void Format(LPCSTR lpszFormat, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(LPCSTR lpszFormat, va_list argList);
  // The string resource of that id; FALSE (and an empty string) when there is none.
  BOOL LoadString(UINT nID);

  // A writable buffer of at least nMinBufLength characters plus the NUL;
  // ReleaseBuffer(-1) takes the length up to the first NUL.
  LPSTR GetBuffer(int nMinBufLength);
  LPSTR GetBufferSetLength(int nNewLength);
  void ReleaseBuffer(int nNewLength = -1);
  LPSTR GetBuffer() { return GetBuffer(0); }
  void FreeExtra() { m_str.shrink_to_fit(); }

 private:
  std::string m_str;
};

inline bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
inline bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString& a, LPCSTR b) { return a.Compare(b) != 0; }
inline bool operator!=(LPCSTR a, const CString& b) { return b.Compare(a) != 0; }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }

// The nSubString-th field of lpszFullString split at chSep; FALSE past the last.
BOOL AFXAPI AfxExtractSubString(CString& rString, LPCSTR lpszFullString, int iSubString, char chSep = '\n');

// ---------------------------------------------------------------------------
// Archives: typed values and objects written to and read from memory.

class CArchive {
 public:
  enum Mode { store = 0, load = 1 };

  // Stores append to `buffer`; loads read it from the start.
  CArchive(std::vector<BYTE>& buffer, UINT nMode);

  BOOL IsLoading() const { return m_nMode == load; }
  BOOL IsStoring() const { return m_nMode == store; }

  void Write(const void* lpBuf, UINT nMax);
  // Throws CArchiveException(endOfFile) when fewer than nMax bytes are left.
  void Read(void* lpBuf, UINT nMax);

  CArchive& operator<<(BYTE by);
  CArchive& operator<<(WORD w);
  CArchive& operator<<(LONG l);
  CArchive& operator<<(DWORD dw);
  CArchive& operator<<(float f);
  CArchive& operator<<(double d);
  CArchive& operator<<(const CString& s);
  CArchive& operator<<(const CObject* pOb);

  CArchive& operator>>(BYTE& by);
  CArchive& operator>>(WORD& w);
  CArchive& operator>>(LONG& l);
  CArchive& operator>>(DWORD& dw);
  CArchive& operator>>(float& f);
  CArchive& operator>>(double& d);
  CArchive& operator>>(CString& s);
  CArchive& operator>>(CObject*& pOb);

  void WriteCount(DWORD_PTR dwCount);
  DWORD_PTR ReadCount();
  // Objects are kept with their class name; null is allowed. Reading a class
  // that cannot be created by name throws CArchiveException(badClass).
  void WriteObject(const CObject* pOb);
  CObject* ReadObject(const CRuntimeClass* pClassRefRequested);

 private:
  std::vector<BYTE>& m_buffer;
  size_t m_read = 0;
  UINT m_nMode;
};

// ---------------------------------------------------------------------------
// CObArray: a growing array of object pointers (it never owns the objects).

class CObArray : public CObject {
  DECLARE_SERIAL(CObArray)
 public:
  CObArray() = default;
  ~CObArray() override = default;

  INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return m_data.empty(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  // A negative size is refused (nothing changes).
  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1);
  void FreeExtra() { m_data.shrink_to_fit(); }
  void RemoveAll() { m_data.clear(); }

  // Out of range indexes read null and write nothing.
  CObject* GetAt(INT_PTR nIndex) const;
  void SetAt(INT_PTR nIndex, CObject* newElement);
  CObject*& ElementAt(INT_PTR nIndex);
  CObject* operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
  CObject*& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
  const CObject** GetData() const { return const_cast<const CObject**>(m_data.data()); }
  CObject** GetData() { return m_data.data(); }

  // SetAtGrow grows the array to reach the index; a negative index does nothing.
  void SetAtGrow(INT_PTR nIndex, CObject* newElement);
  INT_PTR Add(CObject* newElement);
  INT_PTR Append(const CObArray& src);
  void Copy(const CObArray& src) { m_data = src.m_data; }
  // An index past the end grows the array; a negative one does nothing.
  void InsertAt(INT_PTR nIndex, CObject* newElement, INT_PTR nCount = 1);
  void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1);

  void Serialize(CArchive& ar) override;

 private:
  std::vector<CObject*> m_data;
  CObject* m_outside = nullptr;  // what ElementAt gives for an index out of range
};
