// The statements for dialog templates, menus and accelerator tables, which
// compile into the window manager's template forms:
//
//   dialog NAME X Y CX CY {
//     caption "text"                  (adds WS_CAPTION)
//     style EXPR                      (default WS_POPUP | WS_BORDER | WS_SYSMENU)
//     exstyle EXPR
//     font POINTS "face"              (adds DS_SETFONT)
//     menu NAME
//     class "window class"
//     control "text" ID "class" STYLE X Y CX CY [EXSTYLE] [{ "data" ... }]
//       (the strings become the control's creation data: a hosted
//        control's initial properties, "DISPID=VALUE")
//     pushbutton "text" ID X Y CX CY [STYLE [EXSTYLE]]
//       (and defpushbutton, checkbox, autocheckbox, state3, auto3state,
//        radiobutton, autoradiobutton, groupbox, ltext, ctext, rtext)
//     edittext ID X Y CX CY [STYLE [EXSTYLE]]
//     combobox ID X Y CX CY [STYLE [EXSTYLE]] [{ "item" "item" ... }]
//     listbox ID X Y CX CY [STYLE [EXSTYLE]] [{ "item" ... }]
//     scrollbar ID X Y CX CY [STYLE [EXSTYLE]]
//     icon NAME ID X Y [CX CY [STYLE]]   bitmap NAME ID X Y [CX CY [STYLE]]
//   }
//   menu NAME {
//     popup "&File" { item "E&xit" ID [grayed inactive checked menubreak menubarbreak help]  separator  popup ... }
//     item "&Help" ID [flags]
//   }
//   accelerators NAME {
//     KEY ID [virtkey shift control alt noinvert]    (KEY: a number, VK_ name, "x" or "^X")
//   }
//
// Sizes and positions are dialog units. A control's STYLE is added to the
// defaults of its kind (and WS_CHILD | WS_VISIBLE); commas between the
// values may be written or left out. The names of Windows' styles, control
// ids and virtual keys are known without an include.
#include <windows.h>
#include <commctrl.h>

#include <cctype>
#include <string>
#include <vector>

#include "resource_templates.h"
#include "script.h"

namespace rescomp {
namespace {

namespace res = user32::res;

// One predefined name and its number, held as long long so that 32-bit styles with the top bit set
// and negative numbers go through the same symbol table.
struct Known {
  const char* name;
  long long value;
};

// #x keeps the spelling of the name, while the x beside it expands to its value, so the two cannot
// drift apart.
#define K(x) {#x, static_cast<long long>(x)}
const Known kKnown[] = {
    K(WS_OVERLAPPED), K(WS_POPUP), K(WS_CHILD), K(WS_MINIMIZE), K(WS_VISIBLE), K(WS_DISABLED), K(WS_CLIPSIBLINGS),
    K(WS_CLIPCHILDREN), K(WS_MAXIMIZE), K(WS_CAPTION), K(WS_BORDER), K(WS_DLGFRAME), K(WS_VSCROLL), K(WS_HSCROLL),
    K(WS_SYSMENU), K(WS_THICKFRAME), K(WS_GROUP), K(WS_TABSTOP), K(WS_MINIMIZEBOX), K(WS_MAXIMIZEBOX),
    K(WS_OVERLAPPEDWINDOW), K(WS_POPUPWINDOW), K(WS_EX_DLGMODALFRAME), K(WS_EX_NOPARENTNOTIFY), K(WS_EX_TOPMOST),
    K(WS_EX_TRANSPARENT), K(WS_EX_TOOLWINDOW), K(WS_EX_WINDOWEDGE), K(WS_EX_CLIENTEDGE), K(WS_EX_CONTEXTHELP),
    K(WS_EX_CONTROLPARENT), K(WS_EX_STATICEDGE), K(WS_EX_APPWINDOW),
    K(DS_ABSALIGN), K(DS_SYSMODAL), K(DS_3DLOOK), K(DS_FIXEDSYS), K(DS_NOFAILCREATE), K(DS_LOCALEDIT), K(DS_SETFONT),
    K(DS_MODALFRAME), K(DS_NOIDLEMSG), K(DS_SETFOREGROUND), K(DS_CONTROL), K(DS_CENTER), K(DS_CENTERMOUSE),
    K(DS_CONTEXTHELP),
    K(BS_PUSHBUTTON), K(BS_DEFPUSHBUTTON), K(BS_CHECKBOX), K(BS_AUTOCHECKBOX), K(BS_RADIOBUTTON), K(BS_3STATE),
    K(BS_AUTO3STATE), K(BS_GROUPBOX), K(BS_USERBUTTON), K(BS_AUTORADIOBUTTON), K(BS_OWNERDRAW), K(BS_LEFTTEXT),
    K(BS_TEXT), K(BS_ICON), K(BS_BITMAP), K(BS_LEFT), K(BS_RIGHT), K(BS_CENTER), K(BS_TOP), K(BS_BOTTOM),
    K(BS_VCENTER), K(BS_PUSHLIKE), K(BS_MULTILINE), K(BS_NOTIFY), K(BS_FLAT),
    K(SS_LEFT), K(SS_CENTER), K(SS_RIGHT), K(SS_ICON), K(SS_BLACKRECT), K(SS_GRAYRECT), K(SS_WHITERECT),
    K(SS_BLACKFRAME), K(SS_GRAYFRAME), K(SS_WHITEFRAME), K(SS_SIMPLE), K(SS_LEFTNOWORDWRAP), K(SS_OWNERDRAW),
    K(SS_BITMAP), K(SS_ETCHEDHORZ), K(SS_ETCHEDVERT), K(SS_ETCHEDFRAME), K(SS_NOPREFIX), K(SS_NOTIFY),
    K(SS_CENTERIMAGE), K(SS_RIGHTJUST), K(SS_REALSIZEIMAGE), K(SS_SUNKEN), K(SS_ENDELLIPSIS),
    K(ES_LEFT), K(ES_CENTER), K(ES_RIGHT), K(ES_MULTILINE), K(ES_UPPERCASE), K(ES_LOWERCASE), K(ES_PASSWORD),
    K(ES_AUTOVSCROLL), K(ES_AUTOHSCROLL), K(ES_NOHIDESEL), K(ES_OEMCONVERT), K(ES_READONLY), K(ES_WANTRETURN),
    K(ES_NUMBER),
    K(LBS_NOTIFY), K(LBS_SORT), K(LBS_NOREDRAW), K(LBS_MULTIPLESEL), K(LBS_OWNERDRAWFIXED), K(LBS_OWNERDRAWVARIABLE),
    K(LBS_HASSTRINGS), K(LBS_USETABSTOPS), K(LBS_NOINTEGRALHEIGHT), K(LBS_MULTICOLUMN), K(LBS_WANTKEYBOARDINPUT),
    K(LBS_EXTENDEDSEL), K(LBS_DISABLENOSCROLL), K(LBS_NODATA), K(LBS_NOSEL), K(LBS_STANDARD),
    K(CBS_SIMPLE), K(CBS_DROPDOWN), K(CBS_DROPDOWNLIST), K(CBS_OWNERDRAWFIXED), K(CBS_OWNERDRAWVARIABLE),
    K(CBS_AUTOHSCROLL), K(CBS_OEMCONVERT), K(CBS_SORT), K(CBS_HASSTRINGS), K(CBS_NOINTEGRALHEIGHT),
    K(CBS_DISABLENOSCROLL), K(CBS_UPPERCASE), K(CBS_LOWERCASE),
    K(SBS_HORZ), K(SBS_VERT), K(SBS_TOPALIGN), K(SBS_LEFTALIGN), K(SBS_BOTTOMALIGN), K(SBS_RIGHTALIGN),
    K(SBS_SIZEBOX), K(SBS_SIZEGRIP),
    K(TBS_AUTOTICKS), K(TBS_VERT), K(TBS_HORZ), K(TBS_TOP), K(TBS_BOTTOM), K(TBS_LEFT), K(TBS_RIGHT), K(TBS_BOTH),
    K(TBS_NOTICKS), K(TBS_ENABLESELRANGE), K(TBS_FIXEDLENGTH), K(TBS_NOTHUMB),
    K(UDS_WRAP), K(UDS_SETBUDDYINT), K(UDS_ALIGNRIGHT), K(UDS_ALIGNLEFT), K(UDS_AUTOBUDDY), K(UDS_ARROWKEYS),
    K(UDS_HORZ), K(UDS_NOTHOUSANDS),
    K(TCS_BUTTONS), K(TCS_MULTILINE), K(TCS_FIXEDWIDTH), K(TCS_FOCUSNEVER), K(TCS_FOCUSONBUTTONDOWN), K(TCS_BOTTOM),
    K(PBS_SMOOTH), K(PBS_VERTICAL),
    K(IDOK), K(IDCANCEL), K(IDABORT), K(IDRETRY), K(IDIGNORE), K(IDYES), K(IDNO), K(IDCLOSE), K(IDHELP),
    K(VK_BACK), K(VK_TAB), K(VK_RETURN), K(VK_ESCAPE), K(VK_SPACE), K(VK_PRIOR), K(VK_NEXT), K(VK_END), K(VK_HOME),
    K(VK_LEFT), K(VK_UP), K(VK_RIGHT), K(VK_DOWN), K(VK_INSERT), K(VK_DELETE), K(VK_F1), K(VK_F4), K(VK_F10),
    {"VK_F2", 0x71}, {"VK_F3", 0x72}, {"VK_F5", 0x74}, {"VK_F6", 0x75}, {"VK_F7", 0x76}, {"VK_F8", 0x77},
    {"VK_F9", 0x78}, {"VK_F11", 0x7A}, {"VK_F12", 0x7B},
};
#undef K

// Windows' names, unless the script defines its own.
void know_windows_names(Parser& p) {
  // emplace leaves an existing name alone: a script that set IDOK to 100 beforehand keeps 100. For
  // the same reason the repeated calls, one for each dialog, menu and accelerator table, do no
  // harm.
  for (const Known& k : kKnown) p.out().symbols.emplace(k.name, k.value);
}

// The result of accept is dropped on purpose: a missing comma is as good as a present one.
void comma(Parser& p) { p.accept(","); }

// Keywords and options are taken without regard to case.
std::string keyword_of(Parser& p) {
  // PushButton and PUSHBUTTON both come out as pushbutton, so every keyword these results are
  // compared with, in kKinds and in the if chains, has to be written in lower case.
  std::string w = p.word();
  for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return w;
}

// A number from `lo` to `hi` (refused with `range` otherwise) and the comma after it.
long long ranged(Parser& p, long long lo, long long hi, const char* range) {
  Token at = p.peek();
  long long v = p.number();
  if (v < lo || v > hi) p.error_at(at, range);
  comma(p);
  return v;
}

int16_t unit(Parser& p) {
  return static_cast<int16_t>(ranged(p, -32768, 32767, "a position or size in dialog units is -32768 to 32767"));
}

// Windows keeps only the low 16 bits of a control's id in a template; -1 is the usual "no id".
uint16_t control_id(Parser& p) { return static_cast<uint16_t>(ranged(p, -1, 65535, "a control id is -1 to 65535")); }

// The command a menu item or an accelerator sends.
uint16_t command_id(Parser& p) { return static_cast<uint16_t>(ranged(p, 0, 65535, "a command id is 0 to 65535")); }

uint32_t flags(Parser& p) {
  return static_cast<uint32_t>(ranged(p, -0x80000000LL, 0xFFFFFFFFLL, "a style is a 32-bit value"));
}

// Tells whether an optional value follows. A brace ends the values just as a line end does: {
// opens the item list of a combobox or listbox, and } may close the dialog on the line of its last
// control.
bool more_on_line(Parser& p) { return !p.at_line_end() && !(p.peek().kind == Token::kPunct && p.peek().text == "{") &&
                                      !(p.peek().kind == Token::kPunct && p.peek().text == "}"); }

// Converts between the two Name types. A nonzero ordinal wins and the text then stays empty; an
// ordinal of 0 means that the name is a text.
res::Name template_name(const resources::Name& n) {
  res::Name out;
  out.ordinal = n.ordinal;
  if (!n.ordinal) out.text = n.text;
  return out;
}

// { "item" "item" ... } after a list control.
std::vector<std::string> list_items(Parser& p) {
  std::vector<std::string> out;
  // The list is optional: without an opening brace nothing is consumed and the control starts with
  // no items.
  if (!p.accept("{")) return out;
  for (;;) {
    p.skip_newlines();
    if (p.accept("}")) return out;
    out.push_back(p.string());
    comma(p);
    // Checked after the push, so exactly kMaxListItems items are still accepted. The check sits
    // inside the loop to stop a runaway list early.
    if (out.size() > res::kMaxListItems) p.error("too many list items");
  }
}

// What a short control keyword stands for: its window class, the style bits it starts with, and
// whether a quoted text comes before the id. WS_CHILD and WS_VISIBLE are left out because
// dialog_control adds them to every control.
struct Kind {
  const char* keyword;
  const char* cls;
  uint32_t style;
  bool has_text;
};

// The script's own style is OR-ed onto these bits, so it can set more of them but cannot clear
// one. A new plain control needs just a row here, unless it takes an item list.
const Kind kKinds[] = {
    {"pushbutton", "Button", BS_PUSHBUTTON | WS_TABSTOP, true},
    {"defpushbutton", "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
    {"checkbox", "Button", BS_CHECKBOX | WS_TABSTOP, true},
    {"autocheckbox", "Button", BS_AUTOCHECKBOX | WS_TABSTOP, true},
    {"state3", "Button", BS_3STATE | WS_TABSTOP, true},
    {"auto3state", "Button", BS_AUTO3STATE | WS_TABSTOP, true},
    {"radiobutton", "Button", BS_RADIOBUTTON, true},
    {"autoradiobutton", "Button", BS_AUTORADIOBUTTON, true},
    {"groupbox", "Button", BS_GROUPBOX, true},
    {"ltext", "Static", SS_LEFT | WS_GROUP, true},
    {"ctext", "Static", SS_CENTER | WS_GROUP, true},
    {"rtext", "Static", SS_RIGHT | WS_GROUP, true},
    {"edittext", "Edit", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
    {"combobox", "ComboBox", CBS_SIMPLE | WS_TABSTOP, false},
    {"listbox", "ListBox", LBS_NOTIFY | WS_BORDER, false},
    {"scrollbar", "ScrollBar", SBS_HORZ, false},
};

res::DialogItem dialog_control(Parser& p, const std::string& keyword) {
  res::DialogItem item;
  if (keyword == "control") {
    item.text.text = p.string();
    comma(p);
    item.id = control_id(p);
    item.class_name = p.string();
    if (item.class_name.empty()) p.error("a control needs a window class");
    comma(p);
    item.style = flags(p);
    item.x = unit(p);
    item.y = unit(p);
    item.cx = unit(p);
    item.cy = unit(p);
    if (more_on_line(p)) item.ex_style = flags(p);
    item.list = list_items(p);
  } else if (keyword == "icon" || keyword == "bitmap") {
    item.text = template_name(p.name());
    comma(p);
    item.id = control_id(p);
    item.class_name = "Static";
    item.style = keyword == "icon" ? SS_ICON : SS_BITMAP;
    item.x = unit(p);
    item.y = unit(p);
    if (more_on_line(p)) {
      item.cx = unit(p);
      item.cy = unit(p);
    }
    if (more_on_line(p)) item.style |= flags(p);
  } else {
    const Kind* kind = nullptr;
    for (const Kind& k : kKinds)
      if (keyword == k.keyword) kind = &k;
    if (kind == nullptr) p.error("'" + keyword + "' is no statement of a dialog");
    if (kind->has_text) {
      item.text.text = p.string();
      comma(p);
    }
    item.id = control_id(p);
    item.class_name = kind->cls;
    item.style = kind->style;
    item.x = unit(p);
    item.y = unit(p);
    item.cx = unit(p);
    item.cy = unit(p);
    if (more_on_line(p)) item.style |= flags(p);
    if (more_on_line(p)) item.ex_style = flags(p);
    if (keyword == "combobox" || keyword == "listbox") item.list = list_items(p);
  }
  item.style |= WS_CHILD | WS_VISIBLE;
  return item;
}

void dialog(Parser& p) {
  // Has to come before the first number is read, so that names such as WS_CHILD or IDOK can be
  // used in the values that follow.
  know_windows_names(p);
  resources::Name name = p.name();
  comma(p);
  res::Dialog d;
  d.x = unit(p);
  d.y = unit(p);
  d.cx = unit(p);
  d.cy = unit(p);
  // unit() lets negative numbers through because a position may be negative; a size may not.
  if (d.cx < 0 || d.cy < 0) p.error("a dialog's size is not negative");
  // These record what the script has said, and the style is completed after the closing brace.
  // That makes the order of statements free: a caption followed by style WS_POPUP still ends with
  // WS_CAPTION set.
  bool styled = false, captioned = false;
  p.skip_newlines();
  p.expect("{");
  for (;;) {
    p.skip_newlines();
    if (p.accept("}")) break;
    // Kept for the error about too many controls, which is found only after the whole control has
    // been read and should point at its start.
    Token at = p.peek();
    std::string keyword = keyword_of(p);
    if (keyword == "caption") {
      d.title = p.string();
      captioned = true;
    } else if (keyword == "style") {
      d.style = flags(p);
      styled = true;
    } else if (keyword == "exstyle") {
      d.ex_style = flags(p);
    } else if (keyword == "font") {
      Token size_at = p.peek();
      long long size = p.number();
      // The lower limit matters beyond good looks: a point size of 0 means that no font was given,
      // both here and where DS_SETFONT is set below.
      if (size < 1 || size > 72) p.error_at(size_at, "a font size is 1 to 72 points");
      comma(p);
      d.point_size = static_cast<uint16_t>(size);
      d.face = p.string();
    } else if (keyword == "menu") {
      d.menu = template_name(p.name());
    } else if (keyword == "class") {
      d.class_name = p.string();
    } else {
      d.items.push_back(dialog_control(p, keyword));
      if (d.items.size() > res::kMaxDialogItems) p.error_at(at, "too many controls in one dialog");
    }
    // A statement ends at a line end or at the dialog's closing brace. Anything else is left to
    // expect_line_end, so two controls cannot share a line.
    if (!p.at_line_end() && !(p.peek().kind == Token::kPunct && p.peek().text == "}")) p.expect_line_end();
  }
  // Tested by flag and not by value, so an explicit style 0 is kept and does not bring the default
  // back.
  if (!styled) d.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
  if (captioned) d.style |= WS_CAPTION;
  if (d.point_size) d.style |= DS_SETFONT;
  p.add(resources::kDialog, name, res::encode(d));
}

// Collects the option words after an item or popup, in any order; grayed checked gives 0x1 | 0x8 =
// 0x9. Reading stops at a line end or at anything that is not a word, such as the brace of a
// popup. Any further word on the line is taken as an option, so the statement after an item starts
// on a new line.
uint16_t menu_flags(Parser& p) {
  uint16_t f = 0;
  while (!p.at_line_end() && p.peek().kind == Token::kWord) {
    Token at = p.peek();
    std::string w = keyword_of(p);
    if (w == "grayed") f |= MF_GRAYED;
    else if (w == "inactive") f |= MF_DISABLED;
    else if (w == "checked") f |= MF_CHECKED;
    else if (w == "menubreak") f |= MF_MENUBREAK;
    else if (w == "menubarbreak") f |= MF_MENUBARBREAK;
    else if (w == "help") f |= MF_HELP;
    else p.error_at(at, "'" + w + "' is no menu item option");
    comma(p);
  }
  return f;
}

void menu_level(Parser& p, std::vector<res::MenuItem>* out, int depth) {
  if (depth > res::kMaxMenuDepth) p.error("menus nested too deep");
  p.skip_newlines();
  p.expect("{");
  for (;;) {
    p.skip_newlines();
    if (p.accept("}")) return;
    std::string keyword = keyword_of(p);
    res::MenuItem item;
    if (keyword == "separator") {
      item.flags = MF_SEPARATOR;
    } else if (keyword == "item") {
      item.text = p.string();
      if (item.text.empty()) p.error("a menu item needs a text (write separator for a line)");
      comma(p);
      item.id = command_id(p);
      item.flags = menu_flags(p);
    } else if (keyword == "popup") {
      item.text = p.string();
      comma(p);
      item.flags = static_cast<uint16_t>(menu_flags(p) | MF_POPUP);
      menu_level(p, &item.children, depth + 1);
    } else {
      p.error("'" + keyword + "' is no statement of a menu");
    }
    out->push_back(std::move(item));
    if (out->size() > res::kMaxMenuItems) p.error("too many menu items");
  }
}

void menu(Parser& p) {
  know_windows_names(p);
  resources::Name name = p.name();
  std::vector<res::MenuItem> items;
  menu_level(p, &items, 0);
  p.add(resources::kMenu, name, res::encode_menu(items));
}

void accelerators(Parser& p) {
  know_windows_names(p);
  resources::Name name = p.name();
  std::vector<res::Accelerator> table;
  p.skip_newlines();
  p.expect("{");
  for (;;) {
    p.skip_newlines();
    if (p.accept("}")) break;
    res::Accelerator a;
    Token at = p.peek();
    if (at.kind == Token::kString) {
      std::string key = p.string();
      if (key.size() == 1)
        a.key = static_cast<unsigned char>(key[0]);
      else if (key.size() == 2 && key[0] == '^' && std::isalpha(static_cast<unsigned char>(key[1])))
        a.key = static_cast<uint16_t>(std::toupper(static_cast<unsigned char>(key[1])) - 'A' + 1);
      else
        p.error_at(at, "a key is one character or ^ and a letter");
    } else {
      long long key = p.number();
      if (key < 1 || key > 0xFFFF) p.error_at(at, "a key code is 1 to 65535");
      a.key = static_cast<uint16_t>(key);
    }
    comma(p);
    a.cmd = command_id(p);
    while (!p.at_line_end() && p.peek().kind == Token::kWord) {
      Token w_at = p.peek();
      std::string w = keyword_of(p);
      if (w == "virtkey") a.virt |= FVIRTKEY;
      else if (w == "ascii") {
      } else if (w == "shift") a.virt |= FSHIFT;
      else if (w == "control") a.virt |= FCONTROL;
      else if (w == "alt") a.virt |= FALT;
      else if (w == "noinvert") a.virt |= FNOINVERT;
      else p.error_at(w_at, "'" + w + "' is no accelerator option");
      comma(p);
    }
    if (!(a.virt & FVIRTKEY) && (a.virt & (FSHIFT | FCONTROL)))
      p.error_at(at, "shift and control go with virtkey keys only");
    table.push_back(a);
    if (table.size() > res::kMaxAccelerators) p.error("too many accelerators");
  }
  if (table.empty()) p.error("an accelerator table with no keys");
  p.add(resources::kAccelerator, name, res::encode(table));
}

// These objects are set up during static initialization, which ties each keyword to its function.
// A new statement of this kind needs a line of its own here.
const StatementRegistrar kDialog("dialog", dialog);
const StatementRegistrar kMenu("menu", menu);
const StatementRegistrar kAccelerators("accelerators", accelerators);

}  // namespace
}  // namespace rescomp
