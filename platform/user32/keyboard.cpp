// The keyboard: the US English layout (scan codes, characters of keys), the
// key state a thread's messages have shown it and the machine's physical
// key state.
#include <windows.h>
#include <winuser.h>

#include <cctype>
#include <cstring>

#include "handles.h"
#include "input_state.h"
#include "state.h"

namespace user32::input {
namespace {

// A scan code alone does not name a key: VK_LCONTROL and VK_RCONTROL are both 0x1D and differ only
// in `extended`. `plain` and `shifted` are the characters typed without and with Shift, and 0
// there means the key types nothing.
struct Key {
  UINT vk;
  UINT scan;
  bool extended;
  char plain;
  char shifted;
};

// Keys other than letters, digits and the numeric keypad's digits.
constexpr Key kKeys[] = {
    {VK_ESCAPE, 0x01, false, 0x1B, 0x1B}, {VK_BACK, 0x0E, false, '\b', '\b'},  {VK_TAB, 0x0F, false, '\t', '\t'},
    {VK_RETURN, 0x1C, false, '\r', '\r'}, {VK_CONTROL, 0x1D, false, 0, 0},    {VK_SHIFT, 0x2A, false, 0, 0},
    {VK_MENU, 0x38, false, 0, 0},         {VK_SPACE, 0x39, false, ' ', ' '},  {VK_CAPITAL, 0x3A, false, 0, 0},
    {VK_F1, 0x3B, false, 0, 0},           {VK_F2, 0x3C, false, 0, 0},         {VK_F3, 0x3D, false, 0, 0},
    {VK_F4, 0x3E, false, 0, 0},           {VK_F5, 0x3F, false, 0, 0},         {VK_F6, 0x40, false, 0, 0},
    {VK_F7, 0x41, false, 0, 0},           {VK_F8, 0x42, false, 0, 0},         {VK_F9, 0x43, false, 0, 0},
    {VK_F10, 0x44, false, 0, 0},          {VK_F11, 0x57, false, 0, 0},        {VK_F12, 0x58, false, 0, 0},
    {VK_NUMLOCK, 0x45, false, 0, 0},      {VK_SCROLL, 0x46, false, 0, 0},     {VK_HOME, 0x47, true, 0, 0},
    {VK_UP, 0x48, true, 0, 0},            {VK_PRIOR, 0x49, true, 0, 0},       {VK_LEFT, 0x4B, true, 0, 0},
    {VK_RIGHT, 0x4D, true, 0, 0},         {VK_END, 0x4F, true, 0, 0},         {VK_DOWN, 0x50, true, 0, 0},
    {VK_NEXT, 0x51, true, 0, 0},          {VK_INSERT, 0x52, true, 0, 0},      {VK_DELETE, 0x53, true, 0, 0},
    {VK_LWIN, 0x5B, true, 0, 0},          {VK_RWIN, 0x5C, true, 0, 0},        {VK_APPS, 0x5D, true, 0, 0},
    {VK_PAUSE, 0x45, false, 0, 0},        {VK_SNAPSHOT, 0x37, true, 0, 0},    {VK_MULTIPLY, 0x37, false, '*', '*'},
    {VK_SUBTRACT, 0x4A, false, '-', '-'}, {VK_ADD, 0x4E, false, '+', '+'},    {VK_DECIMAL, 0x53, false, '.', '.'},
    {VK_DIVIDE, 0x35, true, '/', '/'},    {VK_OEM_1, 0x27, false, ';', ':'},  {VK_OEM_PLUS, 0x0D, false, '=', '+'},
    {VK_OEM_COMMA, 0x33, false, ',', '<'}, {VK_OEM_MINUS, 0x0C, false, '-', '_'}, {VK_OEM_PERIOD, 0x34, false, '.', '>'},
    {VK_OEM_2, 0x35, false, '/', '?'},    {VK_OEM_3, 0x29, false, '`', '~'},  {VK_OEM_4, 0x1A, false, '[', '{'},
    {VK_OEM_5, 0x2B, false, '\\', '|'},   {VK_OEM_6, 0x1B, false, ']', '}'},  {VK_OEM_7, 0x28, false, '\'', '"'},
    {VK_LSHIFT, 0x2A, false, 0, 0},       {VK_RSHIFT, 0x36, false, 0, 0},     {VK_LCONTROL, 0x1D, false, 0, 0},
    {VK_RCONTROL, 0x1D, true, 0, 0},      {VK_LMENU, 0x38, false, 0, 0},      {VK_RMENU, 0x38, true, 0, 0},
};

// Scan codes of the letter keys A..Z (set 1), and of the keypad's digits.
constexpr UINT kLetterScans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                   0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Indexed by the digit, so the order follows 0..9 and not the rows of the pad. The codes are
// shared with the navigation keys: digit 7 has 0x47, as VK_HOME has, and only the extended flag in
// `kKeys` tells them apart.
constexpr UINT kPadScans[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

// A linear search by virtual key. Letters, digits and keypad digits are not in the table and give
// null, so callers must deal with those ranges first or accept null.
const Key* find_key(UINT vk) {
  for (const Key& k : kKeys)
    if (k.vk == vk) return &k;
  return nullptr;
}

}  // namespace

// Letters and digits are worked out before the table is searched, since the table lacks them. '5'
// gives 0x02 + 4 = 0x06; '0' needs its own line because its key follows '9' (0x0A) at 0x0B. The
// result is 0 for a key the layout does not know.
UINT scan_code(UINT vk) {
  if (vk >= 'A' && vk <= 'Z') return kLetterScans[vk - 'A'];
  if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
  if (vk == '0') return 0x0B;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return kPadScans[vk - VK_NUMPAD0];
  const Key* k = find_key(vk);
  return k ? k->scan : 0;
}

bool is_extended(UINT vk) {
  const Key* k = find_key(vk);
  return k && k->extended;
}

// Gives the character a key types under the given modifiers, or 0 when it types none.
int key_char(UINT vk, bool shift, bool caps, bool control) {
  if (vk >= 'A' && vk <= 'Z') {
    // Control wins over Shift and Caps Lock: 'C' gives 3 whatever their state.
    if (control) return static_cast<int>(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other, so a letter is a capital when exactly one of them is
    // on.
    return (shift != caps) ? static_cast<int>(vk) : std::tolower(static_cast<int>(vk));
  }
  // This must come before the digits and the table, or Ctrl+5 would type '5' instead of giving 0.
  if (control) {
    switch (vk) {
      case VK_OEM_4: return 0x1B;
      case VK_OEM_5: return 0x1C;
      case VK_OEM_6: return 0x1D;
      case VK_RETURN: return '\n';
      case VK_BACK: return 0x7F;
      case VK_ESCAPE: return 0x1B;
      case VK_SPACE: return ' ';
      default: return 0;
    }
  }
  // Caps Lock is not looked at from here on: it changes letters but not digits or punctuation.
  // Shift with '2' takes index 2 of the string, '@'.
  if (vk >= '0' && vk <= '9') return shift ? kShiftedDigits[vk - '0'] : static_cast<int>(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<int>('0' + (vk - VK_NUMPAD0));
  const Key* k = find_key(vk);
  if (k == nullptr) return 0;
  return static_cast<unsigned char>(shift ? k->shifted : k->plain);
}

}  // namespace user32::input

using namespace user32;
using user32::input::thread_input;

extern "C" {

SHORT WINAPI GetKeyState(int nVirtKey) {
  if (nVirtKey < 0 || nVirtKey > 255) return 0;
  uint8_t s = thread_input().keys[user32::input::generic_key(nVirtKey)];
  // Bit 7 of the stored byte is "down" and bit 0 is the toggle. A stored 0x81 becomes 0x8001,
  // which is negative as a SHORT, so callers can test for a held key with `< 0`.
  return static_cast<SHORT>(((s & 0x80) ? 0x8000 : 0) | (s & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int vKey) {
  if (vKey < 0 || vKey > 255) return 0;
  Lock lock;
  // Only the held bit is reported; the low bit of the result stays 0.
  return (table().header.keys_down[user32::input::generic_key(vKey)] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

BOOL WINAPI GetKeyboardState(PBYTE lpKeyState) {
  if (lpKeyState == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  // The caller's buffer must hold 256 bytes. They are the raw state bytes, indexed by virtual key.
  std::memcpy(lpKeyState, thread_input().keys, 256);
  return TRUE;
}

SHORT WINAPI VkKeyScanA(CHAR ch) {
  // Without the unsigned cast, characters from 0x80 up would be negative; as it is they match no
  // key of this layout and end at -1.
  auto c = static_cast<unsigned char>(ch);
  // The low byte of the result is the key and 0x100 means Shift: 'a' gives 0x41 and 'A' gives
  // 0x141. Keypad keys are passed over, so '-' gives VK_OEM_MINUS although VK_SUBTRACT has the
  // lower code.
  for (UINT vk = 1; vk < 256; ++vk)
    for (int shift = 0; shift < 2; ++shift)
      if (user32::input::key_char(vk, shift != 0, false, false) == c && vk != VK_SEPARATOR &&
          !(vk >= VK_NUMPAD0 && vk <= VK_DIVIDE))
        return static_cast<SHORT>(vk | (shift ? 0x100 : 0));
  // Control characters come second, marked 0x200: 3 gives 0x243 for Ctrl+C. Tab (9) was already
  // found above as VK_TAB, so it is not reported as Ctrl+I.
  for (UINT vk = 'A'; vk <= 'Z'; ++vk)
    if (static_cast<int>(vk - 'A' + 1) == c) return static_cast<SHORT>(vk | 0x200);
  return -1;
}

UINT WINAPI MapVirtualKeyA(UINT uCode, UINT uMapType) {
  switch (uMapType) {
    case MAPVK_VK_TO_VSC:
      return user32::input::scan_code(uCode);
    case MAPVK_VSC_TO_VK:
      // Several keys can share a scan code, so the filters choose one: 0x35 gives VK_OEM_2 and not
      // VK_DIVIDE, and 0x2A gives VK_SHIFT and not VK_LSHIFT.
      for (UINT vk = 1; vk < 256; ++vk)
        if (user32::input::scan_code(vk) == uCode && !user32::input::is_extended(vk) &&
            !(vk >= VK_NUMPAD0 && vk <= VK_DIVIDE) && (vk < VK_LSHIFT || vk > VK_RMENU))
          return vk;
      return 0;
    case MAPVK_VK_TO_CHAR: {
      int c = user32::input::key_char(uCode, false, false, false);
      // This mapping names a letter key by its capital, while `key_char` without modifiers gives
      // the small letter.
      return c >= 'a' && c <= 'z' ? static_cast<UINT>(std::toupper(c)) : static_cast<UINT>(c);
    }
    default:
      return 0;
  }
}

}  // extern "C"
