// GetOpenFileNameA and GetSaveFileNameA. The dialog has a face (the folder,
// its files that match the chosen filter, the file name and the filters)
// for a person on a display; headless, each dialog is written to the
// machine's "filedialog" log and answered by the machine's answer script
// (run/answers.txt: "open C:\path" or "save C:\path", "cancel", or "wait" to
// show the face until its buttons answer it). With no answer a headless
// dialog is cancelled.
//
// The answer is checked as Windows checks what is typed: a relative name is
// taken in the initial folder (or the current one), the default extension is
// added to a name without one, OFN_FILEMUSTEXIST and OFN_PATHMUSTEXIST refuse
// what is not there and OFN_OVERWRITEPROMPT asks before a file is replaced;
// a refused answer makes the dialog take the next one. Unless OFN_NOCHANGEDIR,
// the current folder becomes the chosen file's.
#include <windows.h>
#include <commdlg.h>
#include <winuser.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "answer_script.h"
#include "handles.h"
#include "machine.h"
#include "resource_templates.h"

namespace {

// Answers the open and save calls by taking scripted answers until one is accepted, then writes
// the path into the caller's structure. Both exports go through run. A typed answer goes to
// accept, which completes and checks it; the answer "wait" opens show_face, whose dialog procedure
// calls accept itself before it closes. give_back is the last step for both ways. This per-thread
// error is cleared at the start of run and read by CommDlgExtendedError, so zero after a FALSE
// result means the dialog was cancelled or ran out of tries.
thread_local DWORD t_error = 0;

constexpr size_t kMaxFilters = 64;
constexpr size_t kMaxText = 4096;
constexpr int kNameEdit = 0x480, kTypeCombo = 0x470, kFileList = 0x460, kFolderText = 0x443;

struct Filter {
  std::string description;
  std::vector<std::string> patterns;
};

// Null becomes an empty string, and a string without a terminator is read for at most kMaxText
// bytes.
std::string bounded(const char* s) { return s ? std::string(s, strnlen(s, kMaxText)) : std::string(); }

// "Text\0*.prs;*.txt\0...\0\0", read within bounds.
std::vector<Filter> filters_of(const char* spec) {
  std::vector<Filter> out;
  if (spec == nullptr) return out;
  const char* p = spec;
  size_t total = 0;
  // The list is pairs of strings, and an empty description ends it. The filter count and the byte
  // total below bound the walk when that end is missing.
  while (*p && out.size() < kMaxFilters) {
    std::string description = bounded(p);
    // The extra one steps over the terminator to the string that follows.
    p += description.size() + 1;
    total += description.size() + 1;
    std::string patterns = bounded(p);
    p += patterns.size() + 1;
    total += patterns.size() + 1;
    Filter f{description, {}};
    size_t start = 0;
    while (start <= patterns.size()) {
      size_t end = patterns.find(';', start);
      if (end == std::string::npos) end = patterns.size();
      // Empty pieces are dropped: "*.a;;*.b" gives two patterns. The last piece has no semicolon,
      // so its end is the string's end, and the next start lies past the loop's limit.
      if (end > start) f.patterns.push_back(patterns.substr(start, end - start));
      start = end + 1;
    }
    out.push_back(f);
    // A description with no patterns is still kept, since it was added above; fill_list then shows
    // all files for it. The walk stops there because an empty string may be the list's closing
    // terminator.
    if (total > kMaxText * 4 || patterns.empty()) break;
  }
  return out;
}

bool has_drive(const std::string& s) { return s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':'; }

std::string current_folder() {
  char buffer[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
  // When the buffer is too small the call returns the size it needs, not a length, so a result
  // that does not fit is treated like a failure.
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string("C:\\");
}

std::string folder_of(const OPENFILENAMEA& ofn) {
  std::string initial = bounded(ofn.lpstrInitialDir);
  return initial.empty() ? current_folder() : initial;
}

// Where a name the user gave lies, as a full path (empty when it cannot be one).
std::string full_path(const std::string& name, const std::string& folder) {
  // Three forms are completed. With the folder D:\work, "b.txt" becomes D:\work\b.txt, "\b.txt"
  // becomes D:\b.txt, and a name with a drive is left for GetFullPathNameA to settle.
  std::string path = name;
  // Must come before the test of the first character below.
  if (path.empty()) return {};
  for (char& c : path)
    if (c == '/') c = '\\';
  if (!has_drive(path)) {
    if (path[0] == '\\')
      path = (has_drive(folder) ? folder.substr(0, 2) : std::string("C:")) + path;
    else
      path = folder + (folder.empty() || folder.back() == '\\' ? "" : "\\") + path;
  }
  char buffer[MAX_PATH];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
  // Zero is a failure and a large value is the size needed; both give an empty path, which accept
  // refuses.
  if (n == 0 || n >= sizeof buffer) return {};
  return std::string(buffer, n);
}

size_t name_offset(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? 0 : slash + 1;
}

// The extension's offset in the path, or the end when the name has none.
size_t extension_offset(const std::string& path) {
  size_t name = name_offset(path);
  size_t dot = path.find_last_of('.');
  // A dot before the name belongs to a folder: C:\v1.2\readme has no extension. For C:\a.txt the
  // name starts at 3 and the result is 5. A path ending in a dot also yields its own length, so
  // callers that need to tell that from no dot look at the last character.
  if (dot == std::string::npos || dot < name) return path.size();
  return dot + 1;
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
bool folder_exists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// A name turned into the chosen path and checked; empty when it is refused.
std::string accept(const OPENFILENAMEA& ofn, bool save, const std::string& name) {
  std::string path = full_path(name, folder_of(ofn));
  // A trailing backslash names a folder, not a file, and is refused without a message.
  if (path.empty() || path.back() == '\\') return {};
  std::string def = bounded(ofn.lpstrDefExt);
  // Done before the checks, so that they look for the name the caller will get: "report" with the
  // default "txt" is tested as report.txt. A path that ends in a dot gets nothing added.
  if (!def.empty() && extension_offset(path) == path.size() && path.back() != '.') path += "." + def;
  std::string folder = path.substr(0, name_offset(path));
  const char* title = ofn.lpstrTitle ? ofn.lpstrTitle : (save ? "Save As" : "Open");
  // The folder is checked for saving too, and before the file, so a wrong folder is reported as
  // such and not as a missing file.
  if ((ofn.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !folder_exists(folder)) {
    MessageBoxA(ofn.hwndOwner, (path + "\nPath does not exist.\nCheck the path and try again.").c_str(), title,
                MB_OK | MB_ICONEXCLAMATION);
    return {};
  }
  if (!save && (ofn.Flags & OFN_FILEMUSTEXIST) && !exists(path)) {
    MessageBoxA(ofn.hwndOwner, (path + "\nFile not found.\nPlease verify the correct file name was given.").c_str(),
                title, MB_OK | MB_ICONEXCLAMATION);
    return {};
  }
  if (save && (ofn.Flags & OFN_OVERWRITEPROMPT) && exists(path)) {
    // The second button, No, is the default, so pressing Enter by habit does not agree to replace
    // the file.
    int answer = MessageBoxA(ofn.hwndOwner, (path + " already exists.\nDo you want to replace it?").c_str(), title,
                             MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
    if (answer != IDYES) return {};
  }
  // Reached with a missing file only when OFN_FILEMUSTEXIST has not already refused it. Yes just
  // returns the path; the file is not created here.
  if (!save && (ofn.Flags & OFN_CREATEPROMPT) && !exists(path)) {
    int answer = MessageBoxA(ofn.hwndOwner, (path + "\nThis file does not exist.\nDo you want to create it?").c_str(),
                             title, MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) return {};
  }
  return path;
}

// Puts the chosen path where the caller asked for it; false (with the
// error) when its buffer is too small.
bool give_back(OPENFILENAMEA& ofn, const std::string& path) {
  // The terminator needs a place too: a path of 259 characters takes a buffer of 260.
  if (path.size() + 1 > ofn.nMaxFile) {
    if (ofn.nMaxFile >= 2) {
      // The caller learns the size it needs from the first two bytes of its buffer, so this is
      // skipped for a one-byte buffer and capped at what a WORD holds.
      WORD need = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
      std::memcpy(ofn.lpstrFile, &need, sizeof need);
    }
    t_error = FNERR_BUFFERTOOSMALL;
    return false;
  }
  std::memcpy(ofn.lpstrFile, path.c_str(), path.size() + 1);
  ofn.nFileOffset = static_cast<WORD>(name_offset(path));
  // For C:\a.txt the offsets are 3 and 5. Without an extension the offset points at the
  // terminator; a trailing dot gives 0.
  ofn.nFileExtension = static_cast<WORD>(path.back() == '.' ? 0 : extension_offset(path));
  std::string def = bounded(ofn.lpstrDefExt);
  std::string ext = extension_offset(path) < path.size() ? path.substr(extension_offset(path)) : std::string();
  // Case is ignored, so "txt" and "TXT" agree. A chosen name without an extension counts as
  // different, and with no default the flag is cleared.
  if (!def.empty() && !machine::iequals(def, ext))
    ofn.Flags |= OFN_EXTENSIONDIFFERENT;
  else
    ofn.Flags &= ~static_cast<DWORD>(OFN_EXTENSIONDIFFERENT);
  if (ofn.lpstrFileTitle && ofn.nMaxFileTitle > 0) {
    std::string title = path.substr(name_offset(path));
    // A long title is cut to leave room for the terminator. The test for a size above zero keeps
    // the subtraction from wrapping round.
    size_t n = std::min<size_t>(title.size(), ofn.nMaxFileTitle - 1);
    std::memcpy(ofn.lpstrFileTitle, title.data(), n);
    ofn.lpstrFileTitle[n] = 0;
  }
  if (!(ofn.Flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryA(path.substr(0, name_offset(path)).c_str());
  return true;
}

// ---- the face ----

struct Face {
  // Borrowed from the caller. The Face itself lives on the stack of show_face, which is enough
  // because the dialog is modal.
  OPENFILENAMEA* ofn;
  bool save;
  std::vector<Filter> filters;
  std::string folder;
  // Set by OK once accept has passed the name; empty until then.
  std::string chosen;
};

bool matches(const std::string& name, const std::string& pattern) {
  // '*' and '?' as the file system matches them, without regard to case.
  size_t n = 0, p = 0, star = std::string::npos, mark = 0;
  auto low = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  // When a character fails, the last star takes one more and matching resumes behind it. For
  // "a.txt.txt" against "*.txt", the first ".txt" uses up the pattern with name left over, so mark
  // moves on until it reaches 5 and the second ".txt" fits to the end.
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || low(pattern[p]) == low(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star starts by matching nothing; star and mark remember where to come back to.
      star = p++;
      mark = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Leftover stars can match nothing, but any other leftover needs a character: "a" does not match
  // "a?".
  return p == pattern.size();
}

void fill_list(HWND dlg, Face& face) {
  // Emptied first, so a folder that cannot be read shows an empty list and not the files of the
  // previous filter.
  SendDlgItemMessageA(dlg, kFileList, LB_RESETCONTENT, 0, 0);
  int sel = static_cast<int>(SendDlgItemMessageA(dlg, kTypeCombo, CB_GETCURSEL, 0, 0));
  std::vector<std::string> patterns{"*.*"};
  // No selection gives a negative index. In that case, or when the filter has no patterns, all
  // files are shown.
  if (sel >= 0 && static_cast<size_t>(sel) < face.filters.size() && !face.filters[static_cast<size_t>(sel)].patterns.empty())
    patterns = face.filters[static_cast<size_t>(sel)].patterns;
  WIN32_FIND_DATAA found;
  // The search takes the whole folder and the patterns are applied below, as one search accepts a
  // single pattern. The folder is never empty here, because folder_of falls back to the current
  // one.
  std::string spec = face.folder + (face.folder.back() == '\\' ? "" : "\\") + "*";
  HANDLE h = FindFirstFileA(spec.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = found.cFileName;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // "*.*" is accepted outright, since matches would ask for a dot in the name. The break keeps a
    // name that fits two patterns from being listed twice.
    for (const std::string& p : patterns)
      if (p == "*.*" || matches(name, p)) {
        SendDlgItemMessageA(dlg, kFileList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        break;
      }
  } while (FindNextFileA(h, &found));
  FindClose(h);
}

INT_PTR CALLBACK face_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* face = reinterpret_cast<Face*>(lp);
      // Stored before the controls are filled. A WM_COMMAND that comes earlier finds null and is
      // left unhandled.
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      SetDlgItemTextA(dlg, kFolderText, face->folder.c_str());
      for (const Filter& f : face->filters)
        SendDlgItemMessageA(dlg, kTypeCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
      DWORD index = face->ofn->nFilterIndex;
      // The caller's index counts from 1, the combo's from 0; an index of 0 selects the first
      // filter. It has to be set before fill_list, which reads the selection.
      SendDlgItemMessageA(dlg, kTypeCombo, CB_SETCURSEL, index > 0 ? index - 1 : 0, 0);
      SetDlgItemTextA(dlg, kNameEdit, face->ofn->lpstrFile ? bounded(face->ofn->lpstrFile).c_str() : "");
      fill_list(dlg, *face);
      return TRUE;
    }
    case WM_COMMAND: {
      auto* face = reinterpret_cast<Face*>(GetWindowLongPtrA(dlg, DWLP_USER));
      if (face == nullptr) return FALSE;
      int id = LOWORD(wp), code = HIWORD(wp);
      if (id == kTypeCombo && code == CBN_SELCHANGE) {
        fill_list(dlg, *face);
        int sel = static_cast<int>(SendDlgItemMessageA(dlg, kTypeCombo, CB_GETCURSEL, 0, 0));
        // Written to the caller's structure at once, so it keeps the new filter even if the dialog
        // is then cancelled.
        if (sel >= 0) face->ofn->nFilterIndex = static_cast<DWORD>(sel + 1);
      } else if (id == kFileList && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        int sel = static_cast<int>(SendDlgItemMessageA(dlg, kFileList, LB_GETCURSEL, 0, 0));
        char name[MAX_PATH] = {};
        // LB_GETTEXT takes no buffer size, so the length is checked first; below MAX_PATH leaves
        // room for the terminator.
        if (sel >= 0 && SendDlgItemMessageA(dlg, kFileList, LB_GETTEXTLEN, sel, 0) < MAX_PATH) {
          SendDlgItemMessageA(dlg, kFileList, LB_GETTEXT, sel, reinterpret_cast<LPARAM>(name));
          SetDlgItemTextA(dlg, kNameEdit, name);
        }
        // The name is already in the edit, so the posted OK takes it from there, through the same
        // checks as the button.
        if (code == LBN_DBLCLK) PostMessageA(dlg, WM_COMMAND, IDOK, 0);
      } else if (id == IDOK) {
        char name[MAX_PATH] = {};
        GetDlgItemTextA(dlg, kNameEdit, name, sizeof name);
        std::string path = accept(*face->ofn, face->save, name);
        // A refused name leaves the dialog open with the text in place for another try.
        if (!path.empty()) {
          face->chosen = path;
          EndDialog(dlg, IDOK);
        }
      } else if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

std::string show_face(OPENFILENAMEA& ofn, bool save, const std::vector<Filter>& filters) {
  namespace res = user32::res;
  auto item = [](const char* cls, const char* text, int id, DWORD style, int16_t x, int16_t y, int16_t cx, int16_t cy) {
    res::DialogItem i;
    i.class_name = cls;
    i.text.text = text;
    i.id = static_cast<uint16_t>(id);
    // Each item is a visible child; callers of this helper pass just the styles that differ.
    i.style = style | WS_CHILD | WS_VISIBLE;
    i.x = x;
    i.y = y;
    i.cx = cx;
    i.cy = cy;
    return i;
  };
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
  d.cx = 280;
  d.cy = 164;
  d.point_size = 8;
  d.face = "MS Sans Serif";
  d.title = ofn.lpstrTitle ? bounded(ofn.lpstrTitle) : (save ? "Save As" : "Open");
  // The order of the items is the tab order, and a label's access key goes to the next control
  // that can take the focus, so each label stands right before its control.
  d.items = {
      item("Static", save ? "Save &in:" : "Look &in:", -1, SS_LEFT, 7, 8, 40, 8),
      item("Static", "", kFolderText, SS_LEFT | SS_SUNKEN | SS_NOPREFIX, 50, 6, 222, 12),
      item("ListBox", "", kFileList, LBS_NOTIFY | LBS_SORT | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 7, 24, 266, 86),
      item("Static", "File &name:", -1, SS_LEFT, 7, 118, 50, 8),
      item("Edit", "", kNameEdit, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 116, 156, 12),
      item("Button", save ? "&Save" : "&Open", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 222, 115, 50, 14),
      item("Static", "Files of &type:", -1, SS_LEFT, 7, 136, 50, 8),
      item("ComboBox", "", kTypeCombo, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 134, 156, 80),
      item("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 222, 133, 50, 14),
  };
  Face face{&ofn, save, filters, folder_of(ofn), {}};
  std::vector<uint8_t> bytes = res::encode(d);
  // The template bytes and the Face are locals that the dialog uses while it runs; this call
  // returns after it has closed.
  INT_PTR r = DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), ofn.hwndOwner,
                                      face_proc, reinterpret_cast<LPARAM>(&face));
  // A dialog that could not be created also gives an empty path, which run treats as a cancel.
  return r == IDOK ? face.chosen : std::string();
}

std::string in_quotes(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // Quotes and backslashes are escaped, so a value in the log ends at its real closing quote:
    // C:\a is written "C:\\a".
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

BOOL run(LPOPENFILENAMEA ofn, bool save) {
  t_error = 0;
  if (ofn == nullptr || ofn->lStructSize != sizeof(OPENFILENAMEA)) {
    t_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  // The buffer is required from the start because the result has nowhere else to go. An owner may
  // be null, but a handle that is given must be a live window.
  if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0 || (ofn->hwndOwner && !IsWindow(ofn->hwndOwner))) {
    t_error = CDERR_INITIALIZATION;
    return FALSE;
  }
  std::vector<Filter> filters = filters_of(ofn->lpstrFilter);
  const char* kind = save ? "save" : "open";
  std::string what = std::string(kind) + " title=" + in_quotes(bounded(ofn->lpstrTitle)) +
                     " filter=" + in_quotes(filters.empty() ? std::string() : filters.front().description) +
                     " defext=" + in_quotes(bounded(ofn->lpstrDefExt)) + " folder=" + in_quotes(folder_of(*ofn));
  // The bound ends a long row of refused answers; running out returns FALSE with the error still
  // zero.
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::optional<std::string> answer = user32::take_answer(kind);
    // A missing answer counts as a cancel, so a run without a display does not hang on a dialog
    // nobody can close.
    if (!answer || machine::iequals(*answer, "cancel")) {
      machine::log("filedialog", what + (answer ? " answer=cancel" : " answer=cancel (nothing was given)"));
      return FALSE;
    }
    std::string path;
    if (machine::iequals(*answer, "wait")) {
      machine::log("filedialog", "shown " + what);
      // This path has already been through accept, so it is not checked again; a second pass would
      // repeat the question about replacing a file.
      path = show_face(*ofn, save, filters);
      if (path.empty()) {
        machine::log("filedialog", what + " answer=cancel");
        return FALSE;
      }
    } else {
      path = accept(*ofn, save, *answer);
      if (path.empty()) {
        machine::log("filedialog", what + " refused=" + in_quotes(*answer));
        continue;  // the next answer, as a person would type another name
      }
    }
    // Another answer is not tried here: the caller has to come back with a larger buffer, and
    // give_back has set the error that says so.
    if (!give_back(*ofn, path)) {
      machine::log("filedialog", what + " answer=" + in_quotes(path) + " (the program's buffer is too small)");
      return FALSE;
    }
    machine::log("filedialog", what + " answer=" + in_quotes(path));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

extern "C" {

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA lpofn) { return run(lpofn, false); }
BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn) { return run(lpofn, true); }
DWORD WINAPI CommDlgExtendedError(void) { return t_error; }

}  // extern "C"
