/*
 * One loop on one thread alternates between two directions. Screen::refresh reads the machine's
 * window list and brings the SDL windows into line with it: it makes, moves, retitles, repaints or
 * drops them. Then handle takes the waiting SDL events, finds the machine window behind each SDL
 * window id and passes the input on in the machine's screen coordinates. The map of Shown entries,
 * keyed by HWND, is what both directions share. A signal or SDL_QUIT only sets g_stop, which the
 * loop tests before each pass.
 */
#include "screen_server.h"

#include <signal.h>
#include <winuser.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "framebuffer.h"
#include "machine.h"
#include "screen_access.h"

namespace display::server {
namespace {

std::atomic<bool> g_stop{false};

// Sets nothing but the atomic flag, as little else may be done inside a signal handler; the loop
// in run sees it on its next pass.
void on_signal(int) { g_stop = true; }

// The low 32 bits of the handle, the form in which a framebuffer view is opened.
uint32_t value_of(HWND h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }

// One window of the machine shown on the screen.
struct Shown {
  HWND hwnd = nullptr;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;
  // The framebuffer number that view was opened for; a different number in the window list means
  // the view must be opened again.
  uint32_t serial = 0;
  // The picture last drawn, by the view's own count; ~0u stands for nothing drawn yet and forces a
  // repaint.
  uint32_t sequence = ~0u;
  std::unique_ptr<user32::fb::View> view;
  RECT at{};
  std::string title;
  bool topmost = false;

  Shown() = default;
  // Copying would leave two owners destroying the same SDL objects. The map builds its entries in
  // place, so no move is needed either.
  Shown(const Shown&) = delete;
  Shown& operator=(const Shown&) = delete;
  // Goes from the dependent object to the one it rests on: the texture belongs to the renderer,
  // and the renderer to the window.
  ~Shown() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
  }
};

class Screen {
 public:
  void refresh() {
    std::map<HWND, bool> seen;
    HWND front = nullptr;
    for (const user32::screen::WindowInfo& w : user32::screen::windows()) {
      if (!w.visible || w.minimized || w.framebuffer == 0) continue;
      seen[w.hwnd] = true;
      // Makes an empty entry for a window met for the first time, which update then fills. If
      // update fails the entry is erased, so the window is tried afresh on the next pass.
      Shown& s = shown_[w.hwnd];
      if (!update(s, w)) {
        shown_.erase(w.hwnd);
        continue;
      }
      if (w.foreground) front = w.hwnd;
    }
    // Windows that were closed, hidden or minimized since the last pass are not in seen; erasing
    // the entry destroys their SDL window.
    for (auto it = shown_.begin(); it != shown_.end();) it = seen.count(it->first) ? std::next(it) : shown_.erase(it);
    // Raises only when the foreground window has changed, not on each pass, so the stacking on the
    // screen is otherwise left alone.
    if (front != front_ && shown_.count(front)) SDL_RaiseWindow(shown_[front].window);
    front_ = front;
    show_cursor(user32::screen::cursor_shape());
  }

  // Null for an id that is no longer shown, such as an event still queued for a window just
  // dropped; handle ignores those events.
  HWND window_of(Uint32 id) const {
    for (const auto& [hwnd, s] : shown_)
      if (s.window && SDL_GetWindowID(s.window) == id) return hwnd;
    return nullptr;
  }

  // The window's picture is shown again (the screen lost it).
  void redraw(HWND hwnd) {
    // Paints nothing itself: the reset count makes the next refresh draw the picture even though
    // the framebuffer has not changed.
    auto it = shown_.find(hwnd);
    if (it != shown_.end()) it->second.sequence = ~0u;
  }

  // Adds the window's corner to a point inside it: with the corner at (100, 50), the point (5, 7)
  // becomes (105, 57).
  POINT screen_point(HWND hwnd, int x, int y) const {
    auto it = shown_.find(hwnd);
    if (it == shown_.end()) return POINT{x, y};
    return POINT{it->second.at.left + x, it->second.at.top + y};
  }

 private:
  std::map<HWND, Shown> shown_;
  HWND front_ = nullptr;
  uint32_t cursor_ = ~0u;
  SDL_Cursor* sdl_cursor_ = nullptr;

  bool update(Shown& s, const user32::screen::WindowInfo& w) {
    if (s.serial != w.framebuffer) {
      auto view = user32::fb::View::open(value_of(w.hwnd), w.framebuffer);
      if (!view) return false;
      s.view = std::make_unique<user32::fb::View>(std::move(*view));
      s.serial = w.framebuffer;
      // A new framebuffer counts its pictures independently of the old one, so the old count must
      // not suppress the first draw.
      s.sequence = ~0u;
    }
    int width = s.view->width(), height = s.view->height();
    if (s.window == nullptr) {
      s.hwnd = w.hwnd;
      s.window = SDL_CreateWindow(w.title.c_str(), w.window.left, w.window.top, width, height,
                                  SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
      if (s.window == nullptr) {
        machine::log("display", std::string("cannot show a window: ") + SDL_GetError());
        return false;
      }
      s.renderer = SDL_CreateRenderer(s.window, -1, 0);
      if (s.renderer == nullptr) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
      s.title = w.title;
      s.at = w.window;
    }
    // A streaming texture has a fixed size, so a resize needs a new one; it starts without the
    // picture, hence the reset count.
    if (s.texture == nullptr || width != s.width || height != s.height) {
      if (s.texture) SDL_DestroyTexture(s.texture);
      s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
      SDL_SetWindowSize(s.window, width, height);
      s.width = width;
      s.height = height;
      s.sequence = ~0u;
    }
    // A window made in this same call already has s.at equal to w.window and is not moved again.
    if (w.window.left != s.at.left || w.window.top != s.at.top) SDL_SetWindowPosition(s.window, w.window.left, w.window.top);
    s.at = w.window;
    if (w.title != s.title) {
      SDL_SetWindowTitle(s.window, w.title.c_str());
      s.title = w.title;
    }
    if (w.topmost != s.topmost) {
      SDL_SetWindowAlwaysOnTop(s.window, w.topmost ? SDL_TRUE : SDL_FALSE);
      s.topmost = w.topmost;
    }
    uint32_t sequence = s.view->sequence();
    if (sequence != s.sequence && s.texture) {
      // SDL wants the length of a row in bytes, while the stride counts pixels of four bytes: a
      // stride of 640 gives 2560.
      SDL_UpdateTexture(s.texture, nullptr, s.view->pixels(), s.view->stride() * 4);
      SDL_RenderClear(s.renderer);
      SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
      SDL_RenderPresent(s.renderer);
      s.sequence = sequence;
    }
    return true;
  }

  void show_cursor(uint32_t shape) {
    // Runs on every pass, so an unchanged shape must return before a new SDL cursor is made.
    if (shape == cursor_) return;
    cursor_ = shape;
    if (shape == 0) {
      SDL_ShowCursor(SDL_DISABLE);
      return;
    }
    SDL_SystemCursor kind = SDL_SYSTEM_CURSOR_ARROW;
    switch (shape) {
      case 32513: kind = SDL_SYSTEM_CURSOR_IBEAM; break;
      case 32514: kind = SDL_SYSTEM_CURSOR_WAIT; break;
      case 32515: kind = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
      case 32642: kind = SDL_SYSTEM_CURSOR_SIZENWSE; break;
      case 32643: kind = SDL_SYSTEM_CURSOR_SIZENESW; break;
      case 32644: kind = SDL_SYSTEM_CURSOR_SIZEWE; break;
      case 32645: kind = SDL_SYSTEM_CURSOR_SIZENS; break;
      case 32640: case 32646: kind = SDL_SYSTEM_CURSOR_SIZEALL; break;
      case 32648: kind = SDL_SYSTEM_CURSOR_NO; break;
      case 32649: kind = SDL_SYSTEM_CURSOR_HAND; break;
      case 32650: kind = SDL_SYSTEM_CURSOR_WAITARROW; break;
      // A shape without a case keeps the arrow chosen above.
      default: break;
    }
    if (sdl_cursor_) SDL_FreeCursor(sdl_cursor_);
    sdl_cursor_ = SDL_CreateSystemCursor(kind);
    SDL_SetCursor(sdl_cursor_);
    SDL_ShowCursor(SDL_ENABLE);
  }
};

// Gives 0 for buttons beyond these three, and handle then drops the event.
int button_of(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 3;
    default: return 0;
  }
}

void handle(Screen& screen, const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      if (HWND h = screen.window_of(e.motion.windowID))
        user32::screen::mouse_move(h, screen.screen_point(h, e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (HWND h = screen.window_of(e.button.windowID); h && button_of(e.button.button))
        user32::screen::mouse_button(h, screen.screen_point(h, e.button.x, e.button.y), button_of(e.button.button),
                                     e.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_MOUSEWHEEL:
      if (HWND h = screen.window_of(e.wheel.windowID)) {
        int x = 0, y = 0;
        // The position is asked for separately and is relative to the window that has the mouse.
        // Two notches up become 2 * 120 = 240.
        SDL_GetMouseState(&x, &y);
        user32::screen::mouse_wheel(h, screen.screen_point(h, x, y), e.wheel.y * WHEEL_DELTA);
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (HWND h = screen.window_of(e.key.windowID)) {
        KeyCode k = key_of(e.key.keysym.scancode);
        if (k.vk) user32::screen::key(h, k.vk, e.type == SDL_KEYDOWN, e.key.repeat != 0, k.extended);
      }
      break;
    case SDL_WINDOWEVENT:
      if (HWND h = screen.window_of(e.window.windowID)) {
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) user32::screen::activate(h);
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) screen.redraw(h);
        // Posted as the system menu's Close would be, so the program decides. The SDL window stays
        // until refresh no longer finds the machine's window.
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      break;
    case SDL_QUIT:
      g_stop = true;
      break;
    default:
      break;
  }
}

}  // namespace

int run() {
  signal(SIGTERM, on_signal);
  signal(SIGINT, on_signal);
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Without this SDL would send SDL_QUIT on the closing of its last window, and handle would stop
  // the server while the machine still runs.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    machine::log("display", std::string("no screen: ") + SDL_GetError());
    return 1;
  }
  machine::log("display", std::string("showing the machine's windows on ") + SDL_GetCurrentVideoDriver());
  Screen screen;
  while (!g_stop) {
    screen.refresh();
    SDL_Event e;
    // Sleeps for at most 16 ms, so pictures are refreshed about 60 times a second without input.
    // The inner loop then empties the queue, so a burst of mouse moves costs one refresh and not
    // one each.
    if (SDL_WaitEventTimeout(&e, 16)) {
      handle(screen, e);
      while (SDL_PollEvent(&e)) handle(screen, e);
    }
  }
  SDL_Quit();
  return 0;
}

}  // namespace display::server
