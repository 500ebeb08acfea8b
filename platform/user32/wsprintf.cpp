// wsprintfW: formatted text into a wide buffer, with the conversions of
// Windows' own formatter: %d %i %u %x %X %c %s (wide) %S (narrow) %%, the
// flags - 0 #, a width, a precision for strings, and the size prefixes l, h
// and I64. As on Windows the output stops at 1024 characters (the buffer
// must hold 1025 with its terminator) and no floating point is formatted.
#include <windows.h>
#include <winuser.h>

#include <cstdarg>
#include <cstdint>
#include <string>

namespace {

constexpr size_t kMaxOutput = 1024;

struct Spec {
  bool left = false;
  bool zero = false;
  bool alternate = false;
  size_t width = 0;
  size_t precision = SIZE_MAX;
  bool wide64 = false;
  bool narrow = false;  // h: %c and %s take narrow characters
  bool longer = false;  // l: %c and %s take wide characters
};

void pad(std::u16string& out, const std::u16string& body, const Spec& s, const std::u16string& prefix = {}) {
  size_t length = body.size() + prefix.size();
  size_t fill = s.width > length ? s.width - length : 0;
  if (s.left) {
    out += prefix + body + std::u16string(fill, u' ');
  } else if (s.zero) {
    out += prefix + std::u16string(fill, u'0') + body;
  } else {
    out += std::u16string(fill, u' ') + prefix + body;
  }
}

std::u16string digits(uint64_t v, unsigned base, bool upper) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::u16string d;
  do {
    d.insert(d.begin(), static_cast<char16_t>(set[v % base]));
    v /= base;
  } while (v);
  return d;
}

int format(LPWSTR buffer, LPCWSTR fmt, va_list args) {
  std::u16string out;
  for (const char16_t* p = fmt; *p && out.size() < kMaxOutput; ++p) {
    if (*p != u'%') {
      out += *p;
      continue;
    }
    ++p;
    Spec s;
    for (;; ++p) {
      if (*p == u'-') s.left = true;
      else if (*p == u'0') s.zero = true;
      else if (*p == u'#') s.alternate = true;
      else break;
    }
    while (*p >= u'0' && *p <= u'9') s.width = s.width * 10 + (*p++ - u'0');
    if (*p == u'.') {
      s.precision = 0;
      ++p;
      while (*p >= u'0' && *p <= u'9') s.precision = s.precision * 10 + (*p++ - u'0');
    }
    if (*p == u'I' && p[1] == u'6' && p[2] == u'4') {
      s.wide64 = true;
      p += 3;
    } else if (*p == u'l') {
      s.longer = true;
      ++p;
    } else if (*p == u'h') {
      s.narrow = true;
      ++p;
    }
    switch (*p) {
      case u'd':
      case u'i': {
        int64_t v = s.wide64 ? va_arg(args, int64_t) : va_arg(args, int32_t);
        uint64_t magnitude = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
        pad(out, digits(magnitude, 10, false), s, v < 0 ? u"-" : u"");
        break;
      }
      case u'u':
      case u'x':
      case u'X': {
        uint64_t v = s.wide64 ? va_arg(args, uint64_t) : va_arg(args, uint32_t);
        unsigned base = *p == u'u' ? 10 : 16;
        std::u16string prefix = (s.alternate && base == 16 && v) ? (*p == u'X' ? u"0X" : u"0x") : u"";
        pad(out, digits(v, base, *p == u'X'), s, prefix);
        break;
      }
      case u'c':
      case u'C': {
        int v = va_arg(args, int);
        bool narrow_char = (*p == u'C') != s.narrow && !s.longer;
        char16_t c = narrow_char ? static_cast<char16_t>(static_cast<unsigned char>(v)) : static_cast<char16_t>(v);
        pad(out, std::u16string(1, c), s);
        break;
      }
      case u's':
      case u'S': {
        bool narrow_text = (*p == u'S') != s.narrow && !s.longer;
        std::u16string text;
        if (narrow_text) {
          const char* t = va_arg(args, const char*);
          if (!t) t = "(null)";
          for (; *t && text.size() < s.precision; ++t) text += static_cast<char16_t>(static_cast<unsigned char>(*t));
        } else {
          const char16_t* t = va_arg(args, const char16_t*);
          if (!t) t = u"(null)";
          for (; *t && text.size() < s.precision; ++t) text += *t;
        }
        Spec plain = s;
        plain.zero = false;
        pad(out, text, plain);
        break;
      }
      case u'\0':
        --p;  // a lone % at the end is dropped
        break;
      default:
        out += *p;  // %% and anything unknown: the character itself
        break;
    }
  }
  if (out.size() > kMaxOutput) out.resize(kMaxOutput);
  out.copy(buffer, out.size());
  buffer[out.size()] = 0;
  return static_cast<int>(out.size());
}

}  // namespace

extern "C" {

int WINAPIV wsprintfW(LPWSTR buffer, LPCWSTR fmt, ...) {
  if (!buffer || !fmt) return 0;
  va_list args;
  va_start(args, fmt);
  int n = format(buffer, fmt, args);
  va_end(args);
  return n;
}

int WINAPI wvsprintfW(LPWSTR buffer, LPCWSTR fmt, va_list args) {
  if (!buffer || !fmt) return 0;
  return format(buffer, fmt, args);
}

}  // extern "C"
