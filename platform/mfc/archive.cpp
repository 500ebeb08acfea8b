// Archives in memory, and the object array with its serialisation.
#include <cstring>

#include "afx.h"

CArchive::CArchive(std::vector<BYTE>& buffer, UINT nMode) : m_buffer(buffer), m_nMode(nMode) {}

void CArchive::Write(const void* lpBuf, UINT nMax) {
  // The direction is checked before the size, so even an empty write to a loading archive throws.
  if (!IsStoring()) AfxThrowArchiveException(CArchiveException::readOnly);
  // Returns before lpBuf is touched, so it may be null for an empty write.
  if (nMax == 0) return;
  const BYTE* p = static_cast<const BYTE*>(lpBuf);
  m_buffer.insert(m_buffer.end(), p, p + nMax);
}

void CArchive::Read(void* lpBuf, UINT nMax) {
  if (!IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly);
  // m_read never passes the buffer's size, so the difference cannot wrap, while adding nMax to
  // m_read could. With 10 bytes of which 8 are read, asking for 4 throws, as 4 > 2, and the
  // position stays put.
  if (nMax > m_buffer.size() - m_read) AfxThrowArchiveException(CArchiveException::endOfFile);
  if (nMax == 0) return;
  std::memcpy(lpBuf, m_buffer.data() + m_read, nMax);
  m_read += nMax;
}

// Values are stored as their raw bytes in the machine's own order and with no type mark. Reading
// must therefore use the same types in the same order as writing.
#define AFX_ARCHIVE_VALUE(T)                   \
  CArchive& CArchive::operator<<(T v) {        \
    Write(&v, sizeof v);                       \
    return *this;                              \
  }                                            \
  CArchive& CArchive::operator>>(T& v) {       \
    Read(&v, sizeof v);                        \
    return *this;                              \
  }
AFX_ARCHIVE_VALUE(BYTE)
AFX_ARCHIVE_VALUE(WORD)
AFX_ARCHIVE_VALUE(LONG)
AFX_ARCHIVE_VALUE(DWORD)
AFX_ARCHIVE_VALUE(float)
AFX_ARCHIVE_VALUE(double)
#undef AFX_ARCHIVE_VALUE

CArchive& CArchive::operator<<(const CString& s) {
  // The length goes first, then the characters without a terminating zero: "abc" takes 4 + 3 = 7
  // bytes.
  WriteCount(static_cast<DWORD_PTR>(s.GetLength()));
  Write(s.GetString(), static_cast<UINT>(s.GetLength()));
  return *this;
}

CArchive& CArchive::operator>>(CString& s) {
  DWORD_PTR n = ReadCount();
  // Checked before the string is allocated, so a damaged count cannot ask for a huge block.
  if (n > m_buffer.size() - m_read) AfxThrowArchiveException(CArchiveException::endOfFile);
  std::string text(n, '\0');
  Read(text.data(), static_cast<UINT>(n));
  s = CString(text);
  return *this;
}

CArchive& CArchive::operator<<(const CObject* pOb) {
  WriteObject(pOb);
  return *this;
}

CArchive& CArchive::operator>>(CObject*& pOb) {
  // Accepts any registered class that can be created. The caller owns the new object.
  pOb = ReadObject(nullptr);
  return *this;
}

// Counts are stored as a DWORD, so larger values lose their upper bits.
void CArchive::WriteCount(DWORD_PTR dwCount) { *this << static_cast<DWORD>(dwCount); }

DWORD_PTR CArchive::ReadCount() {
  DWORD n;
  *this >> n;
  return n;
}

// Stores the class name, the schema and then the object's own data; null is stored as an empty
// name. Objects are not tracked, so one that is written twice loads as two separate objects.
void CArchive::WriteObject(const CObject* pOb) {
  if (pOb == nullptr) {
    *this << CString();
    return;
  }
  const CRuntimeClass* cls = pOb->GetRuntimeClass();
  *this << CString(cls->m_lpszClassName);
  *this << static_cast<WORD>(cls->m_wSchema);
  // Serialize handles both directions and is not const. When storing, it is expected to leave the
  // object as it is.
  const_cast<CObject*>(pOb)->Serialize(*this);
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested) {
  CString name;
  *this >> name;
  // An empty name is how WriteObject marks a null pointer, and no schema follows it.
  if (name.IsEmpty()) return nullptr;
  WORD schema;
  *this >> schema;
  const CRuntimeClass* cls = CRuntimeClass::FromName(name);
  // The name must belong to a registered class that can create objects. This and the two checks
  // below come before creation, so a refusal leaves nothing to delete.
  if (cls == nullptr || cls->m_pfnCreateObject == nullptr) AfxThrowArchiveException(CArchiveException::badClass);
  if (pClassRefRequested != nullptr && !cls->IsDerivedFrom(pClassRefRequested))
    AfxThrowArchiveException(CArchiveException::badClass);
  if (schema != cls->m_wSchema) AfxThrowArchiveException(CArchiveException::badSchema);
  CObject* object = cls->CreateObject();
  if (object == nullptr) AfxThrowArchiveException(CArchiveException::genericException);
  try {
    object->Serialize(*this);
  } catch (...) {
    // The half-loaded object has no other owner yet, so it is deleted before the error goes on.
    delete object;
    throw;
  }
  return object;
}

// ---- CObArray ----

IMPLEMENT_SERIAL(CObArray, CObject, 0)

void CObArray::SetSize(INT_PTR nNewSize, INT_PTR) {
  // A negative size is ignored. New slots are null, and shrinking drops pointers without deleting
  // their objects.
  if (nNewSize < 0) return;
  m_data.resize(static_cast<size_t>(nNewSize), nullptr);
}

CObject* CObArray::GetAt(INT_PTR nIndex) const {
  if (nIndex < 0 || nIndex >= GetSize()) return nullptr;
  return m_data[static_cast<size_t>(nIndex)];
}

void CObArray::SetAt(INT_PTR nIndex, CObject* newElement) {
  if (nIndex < 0 || nIndex >= GetSize()) return;
  m_data[static_cast<size_t>(nIndex)] = newElement;
}

CObject*& CObArray::ElementAt(INT_PTR nIndex) {
  if (nIndex < 0 || nIndex >= GetSize()) {
    // An index out of range gets a spare slot, reset to null each time, so a value written through
    // the reference never reaches the array.
    m_outside = nullptr;
    return m_outside;
  }
  return m_data[static_cast<size_t>(nIndex)];
}

void CObArray::SetAtGrow(INT_PTR nIndex, CObject* newElement) {
  if (nIndex < 0) return;
  // Slots between the old end and the index become null: with size 2, setting index 5 gives size 6
  // with 2 to 4 null.
  if (nIndex >= GetSize()) m_data.resize(static_cast<size_t>(nIndex) + 1, nullptr);
  m_data[static_cast<size_t>(nIndex)] = newElement;
}

INT_PTR CObArray::Add(CObject* newElement) {
  m_data.push_back(newElement);
  return GetSize() - 1;
}

INT_PTR CObArray::Append(const CObArray& src) {
  INT_PTR first = GetSize();
  // Inserting a vector's own range into itself is not allowed, as growth invalidates the
  // iterators, so a copy is inserted instead.
  if (&src == this) {
    std::vector<CObject*> copy = src.m_data;
    m_data.insert(m_data.end(), copy.begin(), copy.end());
  } else {
    m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
  }
  return first;
}

void CObArray::InsertAt(INT_PTR nIndex, CObject* newElement, INT_PTR nCount) {
  if (nIndex < 0 || nCount <= 0) return;
  // An index past the end is first padded with null: size 2 and index 4 give size 5 after one
  // insertion.
  if (nIndex > GetSize()) m_data.resize(static_cast<size_t>(nIndex), nullptr);
  m_data.insert(m_data.begin() + nIndex, static_cast<size_t>(nCount), newElement);
}

void CObArray::RemoveAt(INT_PTR nIndex, INT_PTR nCount) {
  if (nIndex < 0 || nCount <= 0 || nIndex >= GetSize()) return;
  // Cut to the array's end: removing 10 from index 3 of 5 removes two. The objects themselves are
  // not deleted.
  INT_PTR end = std::min(GetSize(), nIndex + nCount);
  m_data.erase(m_data.begin() + nIndex, m_data.begin() + end);
}

void CObArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(m_data.size());
    for (CObject* o : m_data) ar.WriteObject(o);
    return;
  }
  DWORD_PTR n = ar.ReadCount();
  // Objects are gathered apart from m_data. If one fails to load, those already read are deleted
  // and the array keeps its old content.
  std::vector<CObject*> loaded;
  try {
    for (DWORD_PTR i = 0; i < n; ++i) loaded.push_back(ar.ReadObject(nullptr));
  } catch (...) {
    for (CObject* o : loaded) delete o;
    throw;
  }
  // Replaces the old pointers without deleting what they point to.
  m_data = std::move(loaded);
}
