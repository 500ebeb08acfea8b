// The keys of a real keyboard (SDL scan codes: where a key sits, not what
// it prints) as the virtual keys of a US English keyboard.
#include <SDL.h>
#include <windows.h>
#include <winuser.h>

#include "screen_server.h"

namespace display::server {

// Tries the runs of consecutive codes by arithmetic first and the single keys by the switch after.
// The extended flag carries what the virtual key alone cannot: which of two keys sharing a code
// was pressed.
KeyCode key_of(SDL_Scancode s) {
  // Both sets run in alphabetical order, and virtual keys for letters are the capital letters'
  // codes: SDL_SCANCODE_C is 2 past A and gives 'C'.
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return {static_cast<BYTE>('A' + (s - SDL_SCANCODE_A)), false};
  // Stops at 9 because SDL places 0 after 9, while the character '0' comes before '1'; 0 therefore
  // has its own case below.
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return {static_cast<BYTE>('1' + (s - SDL_SCANCODE_1)), false};
  // F5 is 4 past F1 and gives VK_F1 + 4, which is VK_F5.
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return {static_cast<BYTE>(VK_F1 + (s - SDL_SCANCODE_F1)), false};
  // The pad's digits give the VK_NUMPAD codes whatever the state of Num Lock. The pad's 0 follows
  // its 9 in SDL's order and is handled in the switch.
  if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9) return {static_cast<BYTE>(VK_NUMPAD1 + (s - SDL_SCANCODE_KP_1)), false};
  switch (s) {
    case SDL_SCANCODE_0: return {'0', false};
    case SDL_SCANCODE_RETURN: return {VK_RETURN, false};
    case SDL_SCANCODE_ESCAPE: return {VK_ESCAPE, false};
    case SDL_SCANCODE_BACKSPACE: return {VK_BACK, false};
    case SDL_SCANCODE_TAB: return {VK_TAB, false};
    case SDL_SCANCODE_SPACE: return {VK_SPACE, false};
    case SDL_SCANCODE_MINUS: return {VK_OEM_MINUS, false};
    case SDL_SCANCODE_EQUALS: return {VK_OEM_PLUS, false};
    case SDL_SCANCODE_LEFTBRACKET: return {VK_OEM_4, false};
    case SDL_SCANCODE_RIGHTBRACKET: return {VK_OEM_6, false};
    case SDL_SCANCODE_BACKSLASH: return {VK_OEM_5, false};
    case SDL_SCANCODE_SEMICOLON: return {VK_OEM_1, false};
    case SDL_SCANCODE_APOSTROPHE: return {VK_OEM_7, false};
    case SDL_SCANCODE_GRAVE: return {VK_OEM_3, false};
    case SDL_SCANCODE_COMMA: return {VK_OEM_COMMA, false};
    case SDL_SCANCODE_PERIOD: return {VK_OEM_PERIOD, false};
    case SDL_SCANCODE_SLASH: return {VK_OEM_2, false};
    case SDL_SCANCODE_CAPSLOCK: return {VK_CAPITAL, false};
    case SDL_SCANCODE_PRINTSCREEN: return {VK_SNAPSHOT, true};
    case SDL_SCANCODE_SCROLLLOCK: return {VK_SCROLL, false};
    case SDL_SCANCODE_PAUSE: return {VK_PAUSE, false};
    // The editing keys and arrows from here to Up are those of the separate block, so they are
    // marked extended to differ from the same functions on the numeric pad.
    case SDL_SCANCODE_INSERT: return {VK_INSERT, true};
    case SDL_SCANCODE_HOME: return {VK_HOME, true};
    case SDL_SCANCODE_PAGEUP: return {VK_PRIOR, true};
    case SDL_SCANCODE_DELETE: return {VK_DELETE, true};
    case SDL_SCANCODE_END: return {VK_END, true};
    case SDL_SCANCODE_PAGEDOWN: return {VK_NEXT, true};
    case SDL_SCANCODE_RIGHT: return {VK_RIGHT, true};
    case SDL_SCANCODE_LEFT: return {VK_LEFT, true};
    case SDL_SCANCODE_DOWN: return {VK_DOWN, true};
    case SDL_SCANCODE_UP: return {VK_UP, true};
    case SDL_SCANCODE_NUMLOCKCLEAR: return {VK_NUMLOCK, true};
    case SDL_SCANCODE_KP_DIVIDE: return {VK_DIVIDE, true};
    case SDL_SCANCODE_KP_MULTIPLY: return {VK_MULTIPLY, false};
    case SDL_SCANCODE_KP_MINUS: return {VK_SUBTRACT, false};
    case SDL_SCANCODE_KP_PLUS: return {VK_ADD, false};
    // The same virtual key as the main Enter; only the extended flag tells them apart.
    case SDL_SCANCODE_KP_ENTER: return {VK_RETURN, true};
    case SDL_SCANCODE_KP_0: return {VK_NUMPAD0, false};
    case SDL_SCANCODE_KP_PERIOD: return {VK_DECIMAL, false};
    case SDL_SCANCODE_APPLICATION: return {VK_APPS, true};
    case SDL_SCANCODE_LCTRL: return {VK_CONTROL, false};
    // Right Ctrl, like right Alt below, shares its code with the left one and differs by the flag.
    case SDL_SCANCODE_RCTRL: return {VK_CONTROL, true};
    case SDL_SCANCODE_LSHIFT: return {VK_SHIFT, false};
    // Both Shift keys give the same result, so a caller cannot tell left from right.
    case SDL_SCANCODE_RSHIFT: return {VK_SHIFT, false};
    case SDL_SCANCODE_LALT: return {VK_MENU, false};
    case SDL_SCANCODE_RALT: return {VK_MENU, true};
    case SDL_SCANCODE_LGUI: return {VK_LWIN, true};
    case SDL_SCANCODE_RGUI: return {VK_RWIN, true};
    // A vk of 0 means no key, and the event handler sends nothing for it.
    default: return {0, false};
  }
}

}  // namespace display::server
