// The dialog manager's keyboard: Tab and Shift+Tab through the WS_TABSTOP
// controls (into child dialogs made with DS_CONTROL too), the arrows within a
// WS_GROUP group, Enter to the default button, Esc to IDCANCEL, and the
// mnemonics of buttons and labels. Each control says with WM_GETDLGCODE
// which keys it keeps for itself.
#include <windows.h>
#include <winuser.h>

#include <algorithm>
#include <vector>

#include "control.h"
#include "window_tree.h"

using namespace user32;

namespace {

constexpr int kMaxDepth = 16;

bool shown_and_enabled(const tree::Info& info) { return (info.style & WS_VISIBLE) && !(info.style & WS_DISABLED); }

// The controls of a dialog in tab order: children first made first, with
// the controls of a container (WS_EX_CONTROLPARENT) in place of it.
void collect(uint32_t parent, std::vector<uint32_t>* out, int depth) {
  for (uint32_t c : tree::children(parent)) {
    tree::Info info;
    if (!tree::info(c, &info)) continue;
    if ((info.ex_style & WS_EX_CONTROLPARENT) && depth < kMaxDepth) {
      if (shown_and_enabled(info)) collect(c, out, depth + 1);
      continue;
    }
    out->push_back(c);
  }
}

// The window among `order` that is `hwnd` or holds it (the edit of a combo
// box stands for the combo box), or 0.
uint32_t entry_for(const std::vector<uint32_t>& order, uint32_t hwnd) {
  for (int steps = 0; hwnd != 0 && steps < kMaxDepth; ++steps) {
    if (std::find(order.begin(), order.end(), hwnd) != order.end()) return hwnd;
    tree::Info info;
    if (!tree::info(hwnd, &info)) return 0;
    hwnd = info.parent;
  }
  return 0;
}

// Shown and enabled up to the dialog, so that a control in a hidden page is
// never reached.
bool reachable(uint32_t hwnd, uint32_t dialog) {
  for (int steps = 0; hwnd != 0 && hwnd != dialog && steps < kMaxDepth; ++steps) {
    tree::Info info;
    if (!tree::info(hwnd, &info) || !shown_and_enabled(info)) return false;
    hwnd = info.parent;
  }
  return true;
}

bool is_tab_stop(uint32_t hwnd, uint32_t dialog) {
  tree::Info info;
  return tree::info(hwnd, &info) && (info.style & WS_TABSTOP) && reachable(hwnd, dialog);
}

LRESULT dialog_code(HWND hwnd, MSG* msg) {
  return SendMessageA(hwnd, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

// Tabbing into a group of radio buttons lands on its checked one.
HWND checked_radio_of_group(HWND dlg, HWND radio) {
  if (!(dialog_code(radio, nullptr) & DLGC_RADIOBUTTON)) return radio;
  if (SendMessageA(radio, BM_GETCHECK, 0, 0) == BST_CHECKED) return radio;
  HWND h = radio;
  for (int i = 0; i < 64; ++i) {
    h = GetNextDlgGroupItem(dlg, h, FALSE);
    if (h == nullptr || h == radio) break;
    if ((dialog_code(h, nullptr) & DLGC_RADIOBUTTON) && SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED) return h;
  }
  return radio;
}

// A mnemonic typed in the dialog: a button is clicked, a label hands the
// focus to the control after it.
bool take_mnemonic(HWND dlg, char ch) {
  char want = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  std::vector<uint32_t> order;
  collect(tree::value_of(dlg), &order, 0);
  if (order.empty()) return false;
  uint32_t focus = entry_for(order, tree::value_of(GetFocus()));
  size_t start = 0;
  if (auto it = std::find(order.begin(), order.end(), focus); it != order.end())
    start = static_cast<size_t>(it - order.begin()) + 1;
  for (size_t k = 0; k < order.size(); ++k) {
    uint32_t c = order[(start + k) % order.size()];
    HWND control = tree::hwnd_of(c);
    if (!reachable(c, tree::value_of(dlg))) continue;
    LRESULT code = dialog_code(control, nullptr);
    if (!(code & (DLGC_BUTTON | DLGC_STATIC))) continue;
    if ((code & DLGC_STATIC) && (controls::style_of(control) & SS_NOPREFIX)) continue;
    if (controls::mnemonic_of(controls::window_text(control)) != want) continue;
    if (code & DLGC_STATIC) {
      // The next control after the label that can take the focus.
      size_t i = (start + k) % order.size();
      for (size_t m = 1; m < order.size(); ++m) {
        uint32_t next = order[(i + m) % order.size()];
        tree::Info info;
        if (!tree::info(next, &info) || !reachable(next, tree::value_of(dlg))) continue;
        if (dialog_code(tree::hwnd_of(next), nullptr) & DLGC_STATIC) continue;
        SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(tree::hwnd_of(next)), TRUE);
        return true;
      }
      return true;
    }
    SendMessageA(control, BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

}  // namespace

extern "C" {

HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  if (!IsWindow(hDlg)) return nullptr;
  uint32_t dialog = tree::value_of(hDlg);
  std::vector<uint32_t> order;
  collect(dialog, &order, 0);
  if (order.empty()) return nullptr;
  size_t n = order.size();
  size_t from;  // the search starts after (or before) this position
  uint32_t entry = hCtl ? entry_for(order, tree::value_of(hCtl)) : 0;
  if (entry != 0)
    from = static_cast<size_t>(std::find(order.begin(), order.end(), entry) - order.begin());
  else
    from = bPrevious ? 0 : n - 1;  // with no control: the first one (or the last one going back)
  for (size_t k = 1; k <= n; ++k) {
    size_t i = bPrevious ? (from + n - k % n) % n : (from + k) % n;
    if (is_tab_stop(order[i], dialog)) return tree::hwnd_of(order[i]);
  }
  return hCtl;
}

HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  if (!IsWindow(hDlg) || hCtl == nullptr) return nullptr;
  tree::Info info;
  if (!tree::info(hCtl, &info) || !info.child) return nullptr;
  std::vector<uint32_t> siblings = tree::children(info.parent);
  auto it = std::find(siblings.begin(), siblings.end(), info.handle);
  if (it == siblings.end()) return nullptr;
  size_t at = static_cast<size_t>(it - siblings.begin());
  auto starts_group = [&](size_t i) {
    tree::Info s;
    return tree::info(siblings[i], &s) && (s.style & WS_GROUP);
  };
  size_t first = at;
  while (first > 0 && !starts_group(first)) --first;
  size_t last = at;
  while (last + 1 < siblings.size() && !starts_group(last + 1)) ++last;
  size_t count = last - first + 1;
  for (size_t k = 1; k < count; ++k) {
    size_t offset = at - first;
    size_t i = first + (bPrevious ? (offset + count - k) % count : (offset + k) % count);
    if (reachable(siblings[i], tree::value_of(hDlg))) return tree::hwnd_of(siblings[i]);
  }
  return hCtl;
}

BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG lpMsg) {
  if (lpMsg == nullptr || hDlg == nullptr || !IsWindow(hDlg)) return FALSE;
  uint32_t dialog = tree::value_of(hDlg);
  uint32_t target = tree::value_of(lpMsg->hwnd);
  if (target != dialog && !tree::is_descendant(target, dialog)) return FALSE;
  HWND control = lpMsg->hwnd;
  switch (lpMsg->message) {
    case WM_KEYDOWN: {
      LRESULT code = dialog_code(control, lpMsg);
      if (code & DLGC_WANTMESSAGE) break;
      switch (lpMsg->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          {
            bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
            HWND next = GetNextDlgTabItem(hDlg, GetFocus() ? GetFocus() : control, back);
            if (next) SendMessageA(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(checked_radio_of_group(hDlg, next)), TRUE);
          }
          return TRUE;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
          if (code & DLGC_WANTARROWS) break;
          {
            bool back = lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP;
            HWND next = GetNextDlgGroupItem(hDlg, control, back);
            // A radio button that gets the focus this way clicks itself.
            if (next && next != control) SendMessageA(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
          }
          return TRUE;
        case VK_RETURN: {
          HWND focus = GetFocus();
          if (focus && tree::is_descendant(tree::value_of(focus), dialog) &&
              (dialog_code(focus, nullptr) & DLGC_DEFPUSHBUTTON)) {
            SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED), reinterpret_cast<LPARAM>(focus));
            return TRUE;
          }
          LRESULT def = SendMessageA(hDlg, DM_GETDEFID, 0, 0);
          if (HIWORD(def) == DC_HASDEFID) {
            HWND button = GetDlgItem(hDlg, LOWORD(def));
            if (button == nullptr || IsWindowEnabled(button))
              SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(LOWORD(def), BN_CLICKED), reinterpret_cast<LPARAM>(button));
          } else {
            SendMessageA(hDlg, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDOK)));
          }
          return TRUE;
        }
        case VK_ESCAPE:
          SendMessageA(hDlg, WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDCANCEL)));
          return TRUE;
        default:
          break;
      }
      break;
    }
    case WM_CHAR: {
      LRESULT code = dialog_code(control, lpMsg);
      if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) break;
      if (lpMsg->wParam == '\t' && (code & DLGC_WANTTAB)) break;
      if (lpMsg->wParam > ' ' && take_mnemonic(hDlg, static_cast<char>(lpMsg->wParam))) return TRUE;
      break;
    }
    case WM_SYSCHAR:
      if (lpMsg->wParam > ' ' && take_mnemonic(hDlg, static_cast<char>(lpMsg->wParam))) return TRUE;
      break;
    default:
      break;
  }
  TranslateMessage(lpMsg);
  DispatchMessageA(lpMsg);
  return TRUE;
}

}  // extern "C"
