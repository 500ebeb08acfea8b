// The screen server: the machine's top-level windows as real windows of the
// screen (SDL2), their pictures kept up to date from the framebuffers, and
// the mouse and keyboard on them put into the windows' input.
#pragma once

#include <SDL.h>
#include <windows.h>

namespace display::server {

struct KeyCode {
  BYTE vk;        // 0 for a key Windows has no code for
  bool extended;  // the key of the extended set (the right Ctrl, the arrows of their own block, ...)
};
KeyCode key_of(SDL_Scancode scancode);

// Runs until the screen goes away or the server is told to stop (SIGTERM).
int run();

}  // namespace display::server
