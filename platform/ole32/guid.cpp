// The GUID text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" both ways, and
// the two interface ids every server knows.
#include <objbase.h>

#include <cstdint>

extern "C" {
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
}

namespace {

int hex_digit(OLECHAR c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at `*p`, moving it on; false on anything else.
bool read_hex(LPCOLESTR& p, int digits, uint32_t& out) {
  out = 0;
  for (int i = 0; i < digits; ++i) {
    int d = hex_digit(*p);
    if (d < 0) return false;
    out = out << 4 | static_cast<uint32_t>(d);
    ++p;
  }
  return true;
}

bool expect(LPCOLESTR& p, char c) {
  if (*p != c) return false;
  ++p;
  return true;
}

bool parse_guid(LPCOLESTR p, GUID& g) {
  uint32_t v;
  if (!expect(p, '{') || !read_hex(p, 8, v)) return false;
  g.Data1 = v;
  if (!expect(p, '-') || !read_hex(p, 4, v)) return false;
  g.Data2 = static_cast<uint16_t>(v);
  if (!expect(p, '-') || !read_hex(p, 4, v)) return false;
  g.Data3 = static_cast<uint16_t>(v);
  if (!expect(p, '-')) return false;
  for (int i = 0; i < 8; ++i) {
    if (i == 2 && !expect(p, '-')) return false;
    if (!read_hex(p, 2, v)) return false;
    g.Data4[i] = static_cast<uint8_t>(v);
  }
  return expect(p, '}') && *p == 0;
}

}  // namespace

extern "C" {

// Only the braced form: ProgIDs are not registered here.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
  if (!clsid) return E_INVALIDARG;
  *clsid = GUID{};
  if (!text) return NOERROR;  // no text is the null class id
  GUID g;
  if (!parse_guid(text, g)) return CO_E_CLASSSTRING;
  *clsid = g;
  return NOERROR;
}

HRESULT IIDFromString(LPCOLESTR text, LPIID iid) {
  HRESULT hr = CLSIDFromString(text, iid);
  return hr == CO_E_CLASSSTRING ? E_INVALIDARG : hr;
}

int StringFromGUID2(REFGUID g, LPOLESTR out, int size) {
  if (!out || size < GUID_STRING_CHARS) return 0;
  static const char digits[] = "0123456789ABCDEF";
  int n = 0;
  auto put_hex = [&](uint32_t v, int count) {
    for (int i = count - 1; i >= 0; --i) out[n++] = static_cast<OLECHAR>(digits[(v >> (4 * i)) & 0xF]);
  };
  out[n++] = '{';
  put_hex(g.Data1, 8);
  out[n++] = '-';
  put_hex(g.Data2, 4);
  out[n++] = '-';
  put_hex(g.Data3, 4);
  out[n++] = '-';
  for (int i = 0; i < 8; ++i) {
    if (i == 2) out[n++] = '-';
    put_hex(g.Data4[i], 2);
  }
  out[n++] = '}';
  out[n++] = 0;
  return n;
}

}  // extern "C"
