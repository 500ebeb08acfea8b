// CString: a std::string with the operations programs of the library use.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "afxwin.h"
#include "system_calls.h"

namespace {

// Holds text in one std::string, m_str, behind an interface of int positions and C strings.
// Searches give -1 when nothing is found, while most edits clamp a position to the text or ignore
// it instead of failing. A pointer whose value is a small integer is taken as a string resource
// number and loaded through LoadString. GetBuffer lends out the storage itself, and ReleaseBuffer
// must follow to set the length to the text actually written.
bool in_set(char c, LPCSTR set) { return set != nullptr && c != 0 && std::strchr(set, c) != nullptr; }

}  // namespace

CString::CString(LPCSTR lpsz) {
  if (lpsz == nullptr) return;
  // A resource number packed by MAKEINTRESOURCE has no high bits set, so it must be recognised
  // before the pointer is read as text.
  if (IS_INTRESOURCE(lpsz)) {
    LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpsz)));
    return;
  }
  m_str = lpsz;
}

CString::CString(LPCSTR lpch, int nLength) {
  // Copies up to nLength characters but stops at the first NUL, so a count that includes the
  // terminator does no harm.
  if (lpch != nullptr && nLength > 0) m_str.assign(lpch, strnlen(lpch, static_cast<size_t>(nLength)));
}

CString::CString(char ch, int nRepeat) {
  if (nRepeat > 0 && ch != 0) m_str.assign(static_cast<size_t>(nRepeat), ch);
}

CString& CString::operator=(LPCSTR lpsz) {
  if (lpsz == nullptr)
    m_str.clear();
  else if (IS_INTRESOURCE(lpsz))
    LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpsz)));
  else
    m_str = lpsz;
  return *this;
}

CString& CString::operator=(char ch) {
  m_str.assign(1, ch);
  return *this;
}

char CString::GetAt(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetLength()) return 0;
  return m_str[static_cast<size_t>(nIndex)];
}

void CString::SetAt(int nIndex, char ch) {
  if (nIndex < 0 || nIndex >= GetLength()) return;
  m_str[static_cast<size_t>(nIndex)] = ch;
}

CString& CString::operator+=(const CString& s) {
  m_str += s.m_str;
  return *this;
}

CString& CString::operator+=(LPCSTR lpsz) {
  if (lpsz) m_str += lpsz;
  return *this;
}

CString& CString::operator+=(char ch) {
  m_str += ch;
  return *this;
}

CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
CString operator+(const CString& a, LPCSTR b) { return CString(a.m_str + (b ? b : "")); }
CString operator+(LPCSTR a, const CString& b) { return CString(std::string(a ? a : "") + b.m_str); }
CString operator+(const CString& a, char b) { return CString(a.m_str + b); }
CString operator+(char a, const CString& b) { return CString(std::string(1, a) + b.m_str); }

int CString::Compare(LPCSTR lpsz) const {
  // The result of strcmp has any magnitude, so it is reduced to -1, 0 or 1. Null compares as the
  // empty string.
  int r = std::strcmp(m_str.c_str(), lpsz ? lpsz : "");
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CString::CompareNoCase(LPCSTR lpsz) const {
  int r = strcasecmp(m_str.c_str(), lpsz ? lpsz : "");
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// A negative start counts as 0, so Mid(-2) gives the whole string. A start past the end makes the
// count negative, which the other Mid clamps to 0.
CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength() - std::max(nFirst, 0)); }

CString CString::Mid(int nFirst, int nCount) const {
  nFirst = std::clamp(nFirst, 0, GetLength());
  // The count is limited after the start: Mid(3, 10) of "abcde" leaves 5 - 3 = 2 characters, "de".
  nCount = std::clamp(nCount, 0, GetLength() - nFirst);
  return CString(m_str.substr(static_cast<size_t>(nFirst), static_cast<size_t>(nCount)));
}

CString CString::Left(int nCount) const { return Mid(0, nCount); }

CString CString::Right(int nCount) const {
  nCount = std::clamp(nCount, 0, GetLength());
  return Mid(GetLength() - nCount, nCount);
}

CString CString::SpanIncluding(LPCSTR lpszCharSet) const {
  size_t n = 0;
  while (n < m_str.size() && in_set(m_str[n], lpszCharSet)) ++n;
  return CString(m_str.substr(0, n));
}

CString CString::SpanExcluding(LPCSTR lpszCharSet) const {
  size_t n = 0;
  while (n < m_str.size() && !in_set(m_str[n], lpszCharSet)) ++n;
  return CString(m_str.substr(0, n));
}

void CString::MakeUpper() {
  // The cast matters for characters above 127: as negative chars they would be outside the range
  // toupper accepts.
  for (char& c : m_str) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void CString::MakeLower() {
  for (char& c : m_str) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void CString::MakeReverse() { std::reverse(m_str.begin(), m_str.end()); }

int CString::Replace(char chOld, char chNew) {
  int n = 0;
  for (char& c : m_str)
    if (c == chOld) {
      c = chNew;
      ++n;
    }
  return n;
}

int CString::Replace(LPCSTR lpszOld, LPCSTR lpszNew) {
  // An empty search text would match at every position, so it is refused.
  if (lpszOld == nullptr || *lpszOld == 0) return 0;
  std::string from = lpszOld, to = lpszNew ? lpszNew : "";
  int n = 0;
  // The search resumes behind the inserted text, so a replacement that contains the search text
  // does not loop: "a" to "aa" in "aba" gives "aabaa" and a count of 2.
  for (size_t pos = m_str.find(from); pos != std::string::npos; pos = m_str.find(from, pos + to.size())) {
    m_str.replace(pos, from.size(), to);
    ++n;
  }
  return n;
}

int CString::Remove(char ch) {
  size_t before = m_str.size();
  m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
  return static_cast<int>(before - m_str.size());
}

int CString::Insert(int nIndex, char ch) {
  nIndex = std::clamp(nIndex, 0, GetLength());
  m_str.insert(static_cast<size_t>(nIndex), 1, ch);
  return GetLength();
}

int CString::Insert(int nIndex, LPCSTR psz) {
  nIndex = std::clamp(nIndex, 0, GetLength());
  if (psz) m_str.insert(static_cast<size_t>(nIndex), psz);
  return GetLength();
}

int CString::Delete(int nIndex, int nCount) {
  if (nIndex < 0) nIndex = 0;
  // The count is cut to what remains, so deleting 10 from position 3 of "abcde" leaves "abc". A
  // start at or past the end changes nothing.
  if (nIndex < GetLength() && nCount > 0)
    m_str.erase(static_cast<size_t>(nIndex), static_cast<size_t>(std::min(nCount, GetLength() - nIndex)));
  return GetLength();
}

void CString::TrimLeft() {
  // The leading characters are counted first and erased in one step, so the rest of the text is
  // moved just once.
  size_t n = 0;
  while (n < m_str.size() && std::isspace(static_cast<unsigned char>(m_str[n]))) ++n;
  m_str.erase(0, n);
}

void CString::TrimLeft(char chTarget) {
  size_t n = 0;
  while (n < m_str.size() && m_str[n] == chTarget) ++n;
  m_str.erase(0, n);
}

void CString::TrimLeft(LPCSTR lpszTargets) {
  size_t n = 0;
  while (n < m_str.size() && in_set(m_str[n], lpszTargets)) ++n;
  m_str.erase(0, n);
}

void CString::TrimRight() {
  while (!m_str.empty() && std::isspace(static_cast<unsigned char>(m_str.back()))) m_str.pop_back();
}

void CString::TrimRight(char chTarget) {
  while (!m_str.empty() && m_str.back() == chTarget) m_str.pop_back();
}

void CString::TrimRight(LPCSTR lpszTargets) {
  while (!m_str.empty() && in_set(m_str.back(), lpszTargets)) m_str.pop_back();
}

int CString::Find(char ch, int nStart) const {
  if (nStart < 0 || nStart >= GetLength()) return -1;
  size_t pos = m_str.find(ch, static_cast<size_t>(nStart));
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(LPCSTR lpszSub, int nStart) const {
  // A start equal to the length is allowed here, unlike in the search for a character, because an
  // empty lpszSub matches at the very end.
  if (lpszSub == nullptr || nStart < 0 || nStart > GetLength()) return -1;
  size_t pos = m_str.find(lpszSub, static_cast<size_t>(nStart));
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char ch) const {
  size_t pos = m_str.rfind(ch);
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(LPCSTR lpszCharSet) const {
  if (lpszCharSet == nullptr) return -1;
  size_t pos = m_str.find_first_of(lpszCharSet);
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

void CString::Format(LPCSTR lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  FormatV(lpszFormat, args);
  va_end(args);
}

void CString::FormatV(LPCSTR lpszFormat, va_list argList) {
  if (lpszFormat == nullptr) {
    m_str.clear();
    return;
  }
  va_list copy;
  // The measuring pass uses up its argument list, so it runs on a copy and argList stays fresh for
  // the second pass.
  va_copy(copy, argList);
  int n = std::vsnprintf(nullptr, 0, lpszFormat, copy);
  va_end(copy);
  if (n < 0) {
    m_str.clear();
    return;
  }
  // The extra byte takes the terminator vsnprintf writes and is cut off again below. Formatting
  // into a separate string lets an argument point at this string's own text, which is replaced
  // only at the end.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), lpszFormat, argList);
  out.resize(static_cast<size_t>(n));
  m_str = std::move(out);
}

BOOL CString::LoadString(UINT nID) {
  char buffer[4096];
  int n = ::LoadStringA(AfxGetResourceHandle(), nID, buffer, sizeof buffer);
  // A missing resource and an empty one are treated alike: the old text is cleared and the result
  // is FALSE.
  if (n <= 0) {
    m_str.clear();
    return FALSE;
  }
  m_str.assign(buffer, static_cast<size_t>(std::min<int>(n, sizeof buffer - 1)));
  return TRUE;
}

// Gives writable storage of at least the present length. Until ReleaseBuffer the string really is
// that long: "ab" with a minimum of 10 becomes 10 characters, eight of them NUL.
LPSTR CString::GetBuffer(int nMinBufLength) {
  size_t want = static_cast<size_t>(std::max(nMinBufLength, GetLength()));
  size_t keep = m_str.size();
  m_str.resize(want);
  // The characters past the old end read as NULs until the caller writes them.
  std::fill(m_str.begin() + static_cast<std::ptrdiff_t>(keep), m_str.end(), '\0');
  return m_str.data();
}

LPSTR CString::GetBufferSetLength(int nNewLength) {
  m_str.resize(static_cast<size_t>(std::max(nNewLength, 0)));
  return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength) {
  // A negative length means up to the first NUL. A given length can only shorten the string, as it
  // is capped at the size set by GetBuffer.
  if (nNewLength < 0)
    m_str.resize(strnlen(m_str.c_str(), m_str.size()));
  else
    m_str.resize(std::min(static_cast<size_t>(nNewLength), m_str.size()));
}

BOOL AFXAPI AfxExtractSubString(CString& rString, LPCSTR lpszFullString, int iSubString, char chSep) {
  rString.Empty();
  if (lpszFullString == nullptr || iSubString < 0) return FALSE;
  const char* p = lpszFullString;
  // Each round steps past one separator, and running out of them means there is no such field. For
  // "a,b,,d", field 2 is empty and gives TRUE, while field 4 gives FALSE with rString empty.
  for (int i = 0; i < iSubString; ++i) {
    p = std::strchr(p, chSep);
    if (p == nullptr) return FALSE;
    ++p;
  }
  const char* end = std::strchr(p, chSep);
  rString = CString(p, end ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p)));
  return TRUE;
}
