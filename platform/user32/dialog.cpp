// Dialogs: made from templates (sizes in dialog units of the dialog's font),
// the default dialog procedure, and the modal loop. The modal loop disables
// the owner and pumps every message of the thread, so the timers and posted
// messages of the thread's other windows keep arriving while it runs; it
// ends when EndDialog is called, when the dialog is destroyed (its owner may
// be), or at WM_QUIT, which it puts back for the loop outside.
#include "dialog.h"

#include <windows.h>
#include <wingdi.h>
#include <winuser.h>

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "handles.h"
#include "resource_lookup.h"
#include "surface_dc.h"
#include "system_classes.h"
#include "window_tree.h"

namespace user32 {

// The DLGWINDOWEXTRA bytes hold the DWLP_ words, among them the dialog procedure and message
// result that DefDlgProcA reads and writes on each message.
void register_dialog_class() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
  wc.lpfnWndProc = DefDlgProcA;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.lpszClassName = dialogs::kClassName;
  RegisterClassExA(&wc);
}

namespace dialogs {
namespace {

// What a running modal loop learns of its dialog, kept outside the dialog's
// state because the dialog may be destroyed under the loop.
struct ModalFrame {
  // Set by EndDialog, or by run_modal when EndDialog came before the frame was attached; result
  // counts only when this is true.
  bool ended = false;
  // Set by release; from then on the loop must not touch the dialog's state.
  bool destroyed = false;
  INT_PTR result = 0;
};

// Allocated by create and deleted by release at WM_NCDESTROY. template_font is held apart from the
// font in State because WM_SETFONT may replace that one, while the font made from the template
// must still be deleted. frame is null for modeless dialogs and until run_modal attaches it.
struct Extra : State {
  HFONT template_font = nullptr;
  ModalFrame* frame = nullptr;
};

// The dialogs of this process by window handle (only the owning thread uses an entry).
std::mutex& dialogs_mutex() {
  // Allocated and never freed, so it is still usable while static objects are being destroyed at
  // exit.
  static std::mutex* m = new std::mutex;
  return *m;
}
std::unordered_map<uint32_t, Extra*>& dialogs_map() {
  static auto* m = new std::unordered_map<uint32_t, Extra*>;
  return *m;
}

// The lock covers the lookup alone. The pointer is good only until the dialog's WM_NCDESTROY, so
// code that has run a dialog procedure must look it up again.
Extra* extra_of(HWND hwnd) {
  std::lock_guard g(dialogs_mutex());
  auto it = dialogs_map().find(tree::value_of(hwnd));
  return it == dialogs_map().end() ? nullptr : it->second;
}

void attach(HWND hwnd, Extra* s) {
  std::lock_guard g(dialogs_mutex());
  dialogs_map()[tree::value_of(hwnd)] = s;
}

// The modal loop is told first, through the frame pointer kept in the state that is deleted last.
void release(HWND hwnd, Extra* s) {
  if (s->frame) s->frame->destroyed = true;
  if (s->template_font) DeleteObject(s->template_font);
  {
    std::lock_guard g(dialogs_mutex());
    dialogs_map().erase(tree::value_of(hwnd));
  }
  delete s;
}

// For these messages the dialog procedure's own return value is the answer; for others it only
// says "handled" and the answer lies in DWLP_MSGRESULT.
bool is_special_result(UINT msg) {
  switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case 0x002E:  // WM_VKEYTOITEM
    case 0x002F:  // WM_CHARTOITEM
    case 0x0037:  // WM_QUERYDRAGICON
    case WM_INITDIALOG:
      return true;
    default:
      return false;
  }
}

// Without readable screen settings the usual 96 dots per inch are assumed.
int screen_dpi() {
  try {
    return gdi::screen_settings().dpi;
  } catch (...) {
    return 96;
  }
}

HFONT make_template_font(const res::Dialog& tpl) {
  if (tpl.point_size == 0) return nullptr;
  // A negative height asks for character height without internal leading. Adding 36, half of 72,
  // rounds to the nearest pixel: 8 points at 96 dpi is (768 + 36) / 72 = 11, so -11.
  int height = -static_cast<int>((static_cast<long long>(tpl.point_size) * screen_dpi() + 36) / 72);
  std::string face = tpl.face.empty() ? "MS Sans Serif" : tpl.face;
  return CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, face.c_str());
}

bool sunken_in_3d_look(const std::string& class_name) {
  return strcasecmp(class_name.c_str(), "Edit") == 0 || strcasecmp(class_name.c_str(), "ListBox") == 0;
}

// The window text a template item gives its control: an ordinal names an
// image resource, as "#123".
std::string item_text(const res::Name& name) {
  if (name.ordinal) return "#" + std::to_string(name.ordinal);
  return name.text;
}

// The returned pointer may point into *storage, which must outlive its use; an ordinal needs no
// storage.
LPCSTR resource_name(const res::Name& name, std::string* storage) {
  if (name.ordinal) return MAKEINTRESOURCEA(name.ordinal);
  *storage = name.text;
  return storage->c_str();
}

}  // namespace

State* state_of(HWND hwnd) { return extra_of(hwnd); }

// A null font measures the system font, and 8 by 16 stands in where nothing can be measured.
SIZE base_units(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return SIZE{8, 16};
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE extent{0, 0};
  GetTextExtentPoint32A(dc, kLetters, 52, &extent);
  SelectObject(dc, old);
  DeleteDC(dc);
  // The average width of the 52 letters, rounded: an extent of 338 gives 338 / 26 = 13, then (13 +
  // 1) / 2 = 7 for a true average of 6.5.
  SIZE base{(extent.cx / 26 + 1) / 2, tm.tmHeight};
  if (base.cx <= 0) base.cx = 8;
  if (base.cy <= 0) base.cy = 16;
  return base;
}

HWND create(HINSTANCE instance, const res::Dialog& tpl, HWND parent, DLGPROC proc, LPARAM param, bool modal) {
  register_system_classes();
  DWORD style = tpl.style;
  DWORD ex_style = tpl.ex_style;
  bool child = (style & WS_CHILD) != 0;
  if (style & DS_MODALFRAME) ex_style |= WS_EX_DLGMODALFRAME;
  if (style & DS_CONTROL) ex_style |= WS_EX_CONTROLPARENT;
  if (child && parent == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));

  HFONT font = make_template_font(tpl);
  SIZE base = base_units(font);
  HMENU menu = nullptr;
  if (!child && !tpl.menu.empty()) {
    std::string storage;
    menu = LoadMenuA(instance, resource_name(tpl.menu, &storage));
  }

  RECT r{0, 0, to_pixels_x(tpl.cx, base), to_pixels_y(tpl.cy, base)};
  AdjustWindowRectEx(&r, style, menu != nullptr, ex_style);
  int width = r.right - r.left, height = r.bottom - r.top;
  int x = to_pixels_x(tpl.x, base), y = to_pixels_y(tpl.y, base);
  HWND owner = nullptr;
  if (child) {
    // Inside the parent's client area, where the template says.
  } else {
    if (parent != nullptr) owner = tree::hwnd_of(tree::top_level(tree::value_of(parent)));
    if (style & DS_CENTER) {
      gdi::ScreenSettings screen;
      try {
        screen = gdi::screen_settings();
      } catch (...) {
      }
      x = (screen.width - width) / 2;
      y = (screen.height - height) / 2;
    } else if (owner != nullptr && !(style & DS_ABSALIGN)) {
      POINT origin{0, 0};
      ClientToScreen(owner, &origin);
      x += origin.x;
      y += origin.y;
    }
    x += r.left;  // the template places the client area
    y += r.top;
  }

  const char* class_name = tpl.class_name.empty() ? kClassName : tpl.class_name.c_str();
  HWND hwnd = CreateWindowExA(ex_style, class_name, tpl.title.c_str(), style & ~static_cast<DWORD>(WS_VISIBLE), x, y,
                              width, height, child ? parent : owner, child ? nullptr : menu, instance, nullptr);
  if (hwnd == nullptr) {
    if (font) DeleteObject(font);
    if (menu) DestroyMenu(menu);
    return nullptr;
  }
  auto* s = new Extra;
  s->proc = proc;
  s->font = font;
  s->template_font = font;
  s->own_font = font != nullptr;
  s->base = base;
  s->modal = modal;
  attach(hwnd, s);
  SetLastError(0);
  if (SetWindowLongPtrA(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc)) == 0 && GetLastError() != 0) {
    // A class of the application's without room for the dialog's words.
    DestroyWindow(hwnd);
    return k32::fail(ERROR_INVALID_PARAMETER, HWND(nullptr));
  }
  if (font) SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  for (const res::DialogItem& item : tpl.items) {
    RECT ir{to_pixels_x(item.x, base), to_pixels_y(item.y, base), 0, 0};
    ir.right = ir.left + to_pixels_x(item.cx, base);
    ir.bottom = ir.top + to_pixels_y(item.cy, base);
    std::string text = item_text(item.text);
    DWORD item_style = (item.style | WS_CHILD) & ~static_cast<DWORD>(WS_POPUP);
    DWORD item_ex = item.ex_style | WS_EX_NOPARENTNOTIFY;
    // A dialog of the 3D look gives its bordered edits and list boxes the
    // sunken client edge in place of the flat border.
    if ((style & DS_3DLOOK) && (item_style & WS_BORDER) && sunken_in_3d_look(item.class_name)) {
      item_style &= ~static_cast<DWORD>(WS_BORDER);
      item_ex |= WS_EX_CLIENTEDGE;
    }
    // The items of a list control are added below; any other class gets
    // them as its creation data: a WORD of the block's size in bytes, then
    // the items, each ended by a NUL.
    bool list_class = strcasecmp(item.class_name.c_str(), "ComboBox") == 0 ||
                      strcasecmp(item.class_name.c_str(), "ListBox") == 0;
    std::vector<char> creation;
    if (!list_class && !item.list.empty()) {
      creation.resize(sizeof(WORD));
      for (const std::string& entry : item.list) creation.insert(creation.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
      if (creation.size() > 0xFFFF) creation.resize(0xFFFF);
      WORD size = static_cast<WORD>(creation.size());
      std::memcpy(creation.data(), &size, sizeof size);
    }
    HWND control = CreateWindowExA(item_ex, item.class_name.c_str(), text.c_str(), item_style,
                                   ir.left, ir.top, ir.right - ir.left, ir.bottom - ir.top, hwnd,
                                   reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), instance,
                                   creation.empty() ? nullptr : creation.data());
    if (control == nullptr) {
      if (style & DS_NOFAILCREATE) continue;
      DestroyWindow(hwnd);
      return nullptr;
    }
    if (font) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    UINT add = 0;
    if (tree::has_class(control, "ComboBox"))
      add = CB_ADDSTRING;
    else if (tree::has_class(control, "ListBox"))
      add = LB_ADDSTRING;
    if (add)
      for (const std::string& entry : item.list) SendMessageA(control, add, 0, reinterpret_cast<LPARAM>(entry.c_str()));
  }

  HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
  LRESULT focus = SendMessageA(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(hwnd)) return nullptr;
  if (focus && first && IsWindow(first)) SendMessageA(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
  if ((style & WS_VISIBLE) && !modal) ShowWindow(hwnd, SW_SHOWNORMAL);
  return hwnd;
}

HWND default_button(HWND dialog) {
  LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  if (HIWORD(def) != DC_HASDEFID) return nullptr;
  return GetDlgItem(dialog, LOWORD(def));
}

namespace {

bool is_push_button(HWND hwnd) {
  if (hwnd == nullptr) return false;
  LRESULT code = SendMessageA(hwnd, WM_GETDLGCODE, 0, 0);
  return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// Gives the focus to a control as the dialog manager does: a push button
// that gets it shows as the default one meanwhile, and an edit's text is
// selected.
void focus_control(HWND dialog, Extra& s, HWND control) {
  HWND old = GetFocus();
  if (control == nullptr) return;
  // Found before any style changes: when no default id is set, DM_GETDEFID goes by which button
  // reports itself as the default.
  HWND def = default_button(dialog);
  bool old_push = is_push_button(old) && GetParent(old) == dialog;
  if (is_push_button(control)) {
    if (def && def != control) SendMessageA(def, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    if (old_push && old != control && old != def) SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendMessageA(control, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  } else if (old_push) {
    if (old != def) SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    if (def) SendMessageA(def, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  }
  if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
  SetFocus(control);
  s.saved_focus = control;
}

LRESULT default_processing(HWND hwnd, Extra& s, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      return 0;
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wp);
      // Sent to the dialog itself so that its procedure can supply the brush; a result that is no
      // brush object falls back to the face colour.
      auto brush = reinterpret_cast<HBRUSH>(SendMessageA(hwnd, WM_CTLCOLORDLG, wp, reinterpret_cast<LPARAM>(hwnd)));
      if (brush == nullptr || GetObjectType(brush) != OBJ_BRUSH) brush = GetSysColorBrush(COLOR_3DFACE);
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(dc, &rc, brush);
      return 1;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      SetTextColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_3DFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
    case WM_ACTIVATE:
      // Zero means the dialog is being deactivated: the focused control is remembered if it lies
      // inside the dialog, and gets the focus back on activation.
      if (LOWORD(wp) == 0) {
        HWND focus = GetFocus();
        if (focus && tree::is_descendant(tree::value_of(focus), tree::value_of(hwnd))) s.saved_focus = focus;
      } else if (s.saved_focus && IsWindow(s.saved_focus)) {
        SetFocus(s.saved_focus);
      }
      return 0;
    case WM_SETFOCUS: {
      HWND target = s.saved_focus && IsWindow(s.saved_focus) ? s.saved_focus : GetNextDlgTabItem(hwnd, nullptr, FALSE);
      if (target) focus_control(hwnd, s, target);
      return 0;
    }
    case DM_SETDEFID: {
      // Must be read before default_id changes, since default_button asks through DM_GETDEFID,
      // which returns that id.
      HWND old = default_button(hwnd);
      s.default_id = static_cast<UINT>(wp);
      HWND now = GetDlgItem(hwnd, static_cast<int>(wp));
      if (old && old != now) SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      if (now) SendMessageA(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      return TRUE;
    }
    case DM_GETDEFID: {
      // An id set explicitly wins; otherwise the first child that reports itself as the default
      // push button is taken.
      if (s.default_id) return MAKELRESULT(s.default_id, DC_HASDEFID);
      for (uint32_t c : tree::children(tree::value_of(hwnd))) {
        HWND control = tree::hwnd_of(c);
        if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
          return MAKELRESULT(GetDlgCtrlID(control), DC_HASDEFID);
      }
      return 0;
    }
    case DM_REPOSITION:
      return 0;
    case WM_NEXTDLGCTL: {
      HWND target;
      // A nonzero low word means wp is the control's handle; otherwise wp chooses the direction,
      // nonzero for the previous tab stop.
      if (LOWORD(lp))
        target = reinterpret_cast<HWND>(wp);
      else
        target = GetNextDlgTabItem(hwnd, GetFocus(), wp != 0);
      if (target && IsWindow(target) && (target == hwnd || tree::is_descendant(tree::value_of(target), tree::value_of(hwnd))))
        focus_control(hwnd, s, target);
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s.font);
    case WM_SETFONT:
      // Only the font in use changes. The base units stay those of the template font, which
      // release still deletes.
      s.font = reinterpret_cast<HFONT>(wp);
      return 0;
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      // Closing acts as a click on Cancel, and a disabled Cancel button blocks it. The window is
      // not destroyed here: that is left to whoever handles the command.
      if (cancel == nullptr || IsWindowEnabled(cancel))
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

}  // namespace
}  // namespace dialogs
}  // namespace user32

using namespace user32;
using namespace user32::dialogs;

namespace {

std::optional<res::Dialog> decode(LPCDLGTEMPLATEA tpl) {
  size_t size = res::template_size(tpl);
  if (size == 0) return k32::fail(ERROR_INVALID_PARAMETER, std::optional<res::Dialog>());
  auto d = res::decode_dialog(tpl, size);
  if (!d) SetLastError(ERROR_INVALID_PARAMETER);
  return d;
}

std::optional<res::Dialog> load(HINSTANCE instance, LPCSTR name) {
  const void* data = nullptr;
  size_t size = 0;
  if (!find_resource_data(instance, name, RT_DIALOG, &data, &size)) return std::nullopt;
  auto d = res::decode_dialog(data, size);
  if (!d) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
  return d;
}

// Disables the owner, creates the dialog, pumps messages until it ends, then enables the owner and
// destroys the dialog. Returns -1 when the dialog could not be made, and 0 when the loop stopped
// without EndDialog.
INT_PTR run_modal(HINSTANCE instance, const std::optional<res::Dialog>& tpl, HWND parent, DLGPROC proc, LPARAM param) {
  if (!tpl) return -1;
  if (parent != nullptr && !IsWindow(parent)) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, INT_PTR(-1));
  // The owner is the top-level window of the parent; it takes no input while the dialog runs.
  HWND owner = parent ? tree::hwnd_of(tree::top_level(tree::value_of(parent))) : nullptr;
  HWND disabled = nullptr;
  // An owner that was already disabled, perhaps by another dialog, is not noted and so is not
  // enabled at the end.
  if (owner && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    disabled = owner;
  }
  ModalFrame frame;
  HWND dlg = dialogs::create(instance, *tpl, parent, proc, param, true);
  Extra* s = dlg ? extra_of(dlg) : nullptr;
  if (s == nullptr) {
    if (disabled) EnableWindow(disabled, TRUE);
    return -1;
  }
  s->frame = &frame;
  // EndDialog called within WM_INITDIALOG finds no frame yet, so its result is fetched from the
  // state here; the dialog is then never shown and the loop does not start.
  if (s->ended) {
    frame.ended = true;
    frame.result = s->result;
  }
  if (!frame.ended) {
    ShowWindow(dlg, SW_SHOWNORMAL);
    SetForegroundWindow(dlg);
  }
  MSG msg;
  while (!frame.ended && !frame.destroyed) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // GetMessageA also runs procedures for messages sent by other threads, so the dialog may have
    // gone since the loop condition was tested. The message in hand is still dispatched.
    if (frame.destroyed || !IsDialogMessageA(dlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // Covers the ways out that bypass EndDialog; the owner itself may have been destroyed meanwhile.
  if (disabled && IsWindow(disabled)) EnableWindow(disabled, TRUE);
  if (!frame.destroyed) {
    // The frame lives on this stack, so the dialog's state must not keep pointing to it. The state
    // is looked up afresh, as it may have been freed.
    if (Extra* still = extra_of(dlg)) still->frame = nullptr;
    DestroyWindow(dlg);
  }
  return frame.ended ? frame.result : 0;
}

}  // namespace

extern "C" {

// Offers each message to the dialog procedure first and falls back to default_processing when it
// declines. A window without attached state is treated as a plain window.
LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Extra* s = extra_of(hDlg);
  if (s == nullptr) return DefWindowProcA(hDlg, Msg, wParam, lParam);
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hDlg, DWLP_DLGPROC));
  if (proc != nullptr) {
    // Cleared so that a result left by an earlier message is not returned for this one.
    SetWindowLongPtrA(hDlg, DWLP_MSGRESULT, 0);
    INT_PTR handled = proc(hDlg, Msg, wParam, lParam);
    // The procedure has seen its last message by now, so the state can be released whether or not
    // it handled it.
    if (Msg == WM_NCDESTROY) {
      // The end of the dialog: its state and template font go.
      release(hDlg, s);
      return DefWindowProcA(hDlg, Msg, wParam, lParam);
    }
    if (handled) {
      if (is_special_result(Msg)) return handled;
      return IsWindow(hDlg) ? GetWindowLongPtrA(hDlg, DWLP_MSGRESULT) : 0;
    }
    // The procedure may have destroyed the dialog, which frees the state s pointed to.
    s = extra_of(hDlg);
    if (s == nullptr) return 0;
  } else if (Msg == WM_NCDESTROY) {
    release(hDlg, s);
    return DefWindowProcA(hDlg, Msg, wParam, lParam);
  }
  return default_processing(hDlg, *s, Msg, wParam, lParam);
}

// Records the result and hides the dialog without destroying it; run_modal does that once its loop
// stops. A modeless dialog is only hidden.
BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
  Extra* s = extra_of(hDlg);
  if (s == nullptr) return k32::fail(ERROR_WINDOW_NOT_DIALOG, FALSE);
  s->ended = true;
  s->result = nResult;
  // Null for a modeless dialog or during WM_INITDIALOG; in the latter case run_modal picks the
  // result up from the state.
  if (s->frame) {
    s->frame->ended = true;
    s->frame->result = nResult;
    // The owner takes input again before the dialog goes, so it is the one that is active next.
    tree::Info info;
    if (tree::info(hDlg, &info) && info.owner) EnableWindow(tree::hwnd_of(info.owner), TRUE);
  }
  ShowWindow(hDlg, SW_HIDE);
  PostMessageA(hDlg, WM_NULL, 0, 0);  // wakes the modal loop
  return TRUE;
}

HWND WINAPI CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  auto tpl = decode(lpTemplate);
  if (!tpl) return nullptr;
  if (hWndParent != nullptr && !IsWindow(hWndParent)) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
  return dialogs::create(hInstance, *tpl, hWndParent, lpDialogFunc, dwInitParam, false);
}

HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
  auto tpl = load(hInstance, lpTemplateName);
  if (!tpl) return nullptr;
  if (hWndParent != nullptr && !IsWindow(hWndParent)) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
  return dialogs::create(hInstance, *tpl, hWndParent, lpDialogFunc, dwInitParam, false);
}

INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA hDialogTemplate, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  // A template that fails to decode arrives as an empty optional, for which run_modal returns -1
  // before it touches the parent.
  return run_modal(hInstance, decode(hDialogTemplate), hWndParent, lpDialogFunc, dwInitParam);
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
  return run_modal(hInstance, load(hInstance, lpTemplateName), hWndParent, lpDialogFunc, dwInitParam);
}

LONG WINAPI GetDialogBaseUnits(void) {
  // Measured once with the system font; later calls return the same pair, width in the low word
  // and height in the high one.
  static SIZE base = base_units(nullptr);
  return MAKELONG(base.cx, base.cy);
}

// Converts in place with the base units taken when the dialog was created, so the result agrees
// with how its controls were laid out.
BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect) {
  Extra* s = extra_of(hDlg);
  if (s == nullptr) return k32::fail(ERROR_WINDOW_NOT_DIALOG, FALSE);
  if (lpRect == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  lpRect->left = to_pixels_x(lpRect->left, s->base);
  lpRect->right = to_pixels_x(lpRect->right, s->base);
  lpRect->top = to_pixels_y(lpRect->top, s->base);
  lpRect->bottom = to_pixels_y(lpRect->bottom, s->base);
  return TRUE;
}

}  // extern "C"
