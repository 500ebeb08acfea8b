// FormatMessageA: the system's English message texts and the %-insert language.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "handles.h"

namespace k32 {
namespace {

// Pairs a code with its raw text. The texts carry no final line break, which FormatMessageA adds,
// and may hold inserts such as "%1", which expand fills in or leaves as they are.
struct Message {
  DWORD id;
  const char* text;
};

// The system's texts, one per code of winerror.h (HRESULTs of the Win32
// facility fall back to the code they wrap).
constexpr Message kMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
    {ERROR_BAD_ENVIRONMENT, "The environment is incorrect."},
    {ERROR_BAD_FORMAT, "An attempt was made to load a program with an incorrect format."},
    {ERROR_INVALID_ACCESS, "The access code is invalid."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
    {ERROR_INVALID_DRIVE, "The system cannot find the drive specified."},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_CRC, "Data error (cyclic redundancy check)."},
    {ERROR_BAD_LENGTH, "The program issued a command but the command length is incorrect."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_OPEN_FAILED, "The system cannot open the device or file specified."},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_SEM_TIMEOUT, "The semaphore timeout period has expired."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_NEGATIVE_SEEK, "An attempt was made to move the file pointer before the beginning of the file."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BAD_PATHNAME, "The specified path is invalid."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_BAD_EXE_FORMAT, "%1 is not a valid Win32 application."},
    {ERROR_ENVVAR_NOT_FOUND, "The system could not find the environment option that was entered."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_NO_DATA, "The pipe is being closed."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller."},
    {ERROR_TOO_MANY_POSTS, "Too many posts were made to a semaphore."},
    {ERROR_PARTIAL_COPY, "Only part of a ReadProcessMemory or WriteProcessMemory request was completed."},
    {ERROR_MR_MID_NOT_FOUND,
     "The system cannot find message text for message number 0x%1 in the message file for %2."},
    {ERROR_INVALID_ADDRESS, "Attempt to access invalid address."},
    {ERROR_ARITHMETIC_OVERFLOW, "Arithmetic result exceeded 32 bits."},
    {ERROR_OPERATION_ABORTED,
     "The I/O operation has been aborted because of either a thread exit or an application request."},
    {ERROR_IO_INCOMPLETE, "Overlapped I/O event is not in a signaled state."},
    {ERROR_IO_PENDING, "Overlapped I/O operation is in progress."},
    {ERROR_NOACCESS, "Invalid access to memory location."},
    {ERROR_INVALID_FLAGS, "Invalid flags."},
    {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
    {ERROR_CANTREAD, "The configuration registry key could not be read."},
    {ERROR_CANTWRITE, "The configuration registry key could not be written."},
    {ERROR_REGISTRY_CORRUPT,
     "The registry is corrupted. The structure of one of the files containing registry data is corrupted, or the "
     "system's memory image of the file is corrupted, or the file could not be recovered because the alternate copy "
     "or log was absent or corrupted."},
    {ERROR_REGISTRY_IO_FAILED,
     "An I/O operation initiated by the registry failed unrecoverably. The registry could not read in, or write out, "
     "or flush, one of the files that contain the system's image of the registry."},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_CHILD_MUST_BE_VOLATILE, "Cannot create a stable subkey under a volatile parent key."},
    {ERROR_INVALID_SERVICE_CONTROL, "The requested control is not valid for this service."},
    {ERROR_SERVICE_REQUEST_TIMEOUT, "The service did not respond to the start or control request in a timely fashion."},
    {ERROR_SERVICE_NO_THREAD, "A thread could not be created for the service."},
    {ERROR_SERVICE_DATABASE_LOCKED, "The service database is locked."},
    {ERROR_SERVICE_ALREADY_RUNNING, "An instance of the service is already running."},
    {ERROR_INVALID_SERVICE_ACCOUNT,
     "The account name is invalid or does not exist, or the password is invalid for the account name specified."},
    {ERROR_SERVICE_DISABLED,
     "The service cannot be started, either because it is disabled or because it has no enabled devices associated "
     "with it."},
    {ERROR_SERVICE_DOES_NOT_EXIST, "The specified service does not exist as an installed service."},
    {ERROR_SERVICE_CANNOT_ACCEPT_CTRL, "The service cannot accept control messages at this time."},
    {ERROR_SERVICE_NOT_ACTIVE, "The service has not been started."},
    {ERROR_FAILED_SERVICE_CONTROLLER_CONNECT, "The service process could not connect to the service controller."},
    {ERROR_EXCEPTION_IN_SERVICE, "An exception occurred in the service when handling the control request."},
    {ERROR_SERVICE_SPECIFIC_ERROR, "The service has returned a service-specific error code."},
    {ERROR_PROCESS_ABORTED, "The process terminated unexpectedly."},
    {ERROR_SERVICE_MARKED_FOR_DELETE, "The specified service has been marked for deletion."},
    {ERROR_SERVICE_EXISTS, "The specified service already exists."},
    {ERROR_SERVICE_NEVER_STARTED, "No attempts to start the service have been made since the last boot."},
    {ERROR_DLL_INIT_FAILED, "A dynamic link library (DLL) initialization routine failed."},
    {ERROR_DEVICE_NOT_CONNECTED, "The device is not connected."},
    {ERROR_NOT_FOUND, "Element not found."},
    {ERROR_INVALID_SECURITY_DESCR, "The security descriptor structure is invalid."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_INVALID_MENU_HANDLE, "Invalid menu handle."},
    {ERROR_WINDOW_OF_OTHER_THREAD, "Invalid window; it belongs to other thread."},
    {ERROR_CLASS_ALREADY_EXISTS, "Class already exists."},
    {ERROR_CLASS_DOES_NOT_EXIST, "Class does not exist."},
    {ERROR_INVALID_INDEX, "Invalid index."},
    {ERROR_NO_SYSTEM_RESOURCES, "Insufficient system resources exist to complete the requested service."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, "The specified resource type cannot be found in the image file."},
    {ERROR_RESOURCE_LANG_NOT_FOUND, "The specified resource language ID cannot be found in the image file."},
    {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system."},
    {static_cast<DWORD>(E_NOTIMPL), "Not implemented"},
    {static_cast<DWORD>(E_NOINTERFACE), "No such interface supported"},
    {static_cast<DWORD>(E_POINTER), "Invalid pointer"},
    {static_cast<DWORD>(E_FAIL), "Unspecified error"},
    {static_cast<DWORD>(E_UNEXPECTED), "Catastrophic failure"},
};

const char* system_message(DWORD id) {
  for (const auto& m : kMessages)
    if (m.id == id) return m.text;
  // A Win32 error as an HRESULT (HRESULT_FROM_WIN32) says what the error says.
  if ((id & 0xFFFF0000u) == (0x80000000u | (FACILITY_WIN32 << 16))) return system_message(id & 0xFFFF);
  return nullptr;
}

// An insert's printf form ("s" when none is given); false for one the
// message language does not have.
bool format_insert(const std::string& spec, DWORD_PTR value, std::string& out) {
  // The spec is read in printf order: flags, width, precision, length, conversion. head collects
  // the part that is passed on, so "08X" with the value 0x1F becomes "%08X" and yields "0000001F".
  // A '*' for width or precision is not consumed here and makes the spec fail below.
  size_t i = 0;
  std::string head = "%";
  while (i < spec.size() && std::strchr("-+ #0", spec[i])) head += spec[i++];
  while (i < spec.size() && std::isdigit(static_cast<unsigned char>(spec[i]))) head += spec[i++];
  if (i < spec.size() && spec[i] == '.') {
    head += spec[i++];
    while (i < spec.size() && std::isdigit(static_cast<unsigned char>(spec[i]))) head += spec[i++];
  }
  bool wide = false;
  std::string_view rest = std::string_view(spec).substr(i);
  // The first prefix that fits wins, so "ll" must stand before "l" and "hh" before "h"; with "l"
  // first, "llu" would leave "lu" and be refused. The length is removed from the spec and only
  // remembered as wide, since the final format gets its own length to suit the argument's type.
  for (std::string_view len : {"I64", "ll", "I32", "hh", "h", "l"}) {
    if (rest.starts_with(len)) {
      wide = len == "I64" || len == "ll";
      rest.remove_prefix(len.size());
      break;
    }
  }
  // Exactly one conversion character may remain, which refuses an empty spec as well as trailing
  // text. The size limit counts the leading '%'.
  if (rest.size() != 1 || head.size() > 16) return false;
  char conv = rest[0];
  // Measures first, then prints into a string with room for the terminator, which is dropped
  // before appending. The format is always rebuilt from head and a conversion chosen below, never
  // taken whole from the message, so that it agrees with the type of v; a new conversion must keep
  // that pairing.
  auto put = [&](const std::string& format, auto v) {
    int n = std::snprintf(nullptr, 0, format.c_str(), v);
    if (n < 0) return false;
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), v);
    text.pop_back();
    out += text;
    return true;
  };
  switch (conv) {
    case 's': {
      // The argument slot holds a pointer to a narrow string; a null one prints as "(null)".
      const char* s = reinterpret_cast<const char*>(value);
      return put(head + "s", s ? s : "(null)");
    }
    case 'c': return put(head + "c", static_cast<int>(value));
    case 'd':
    case 'i':
      // Without a 64-bit length only the low 32 bits count, so a slot holding 0xFFFFFFFF prints as
      // -1 with "d" and as 4294967295 with "u". The cast also drops whatever the upper half of a
      // 64-bit slot contains.
      return wide ? put(head + "lld", static_cast<long long>(value))
                  : put(head + "d", static_cast<int>(static_cast<int32_t>(value)));
    case 'u':
    case 'x':
    case 'X':
    case 'o':
      return wide ? put(head + "ll" + conv, static_cast<unsigned long long>(value))
                  : put(head + conv, static_cast<unsigned>(value));
    case 'p': return put(head + "p", reinterpret_cast<void*>(value));
    default: return false;
  }
}

// Parses "%N" or "%N!fmt!" at `i` (pointing at the digit); returns the index after it.
size_t parse_insert(const std::string& m, size_t i, int* number, std::string* spec) {
  // The caller has checked that the first digit is 1 to 9. At most one more digit is taken, so
  // numbers end at 99 and "%123" is insert 12 followed by the text "3".
  int n = m[i++] - '0';
  if (i < m.size() && std::isdigit(static_cast<unsigned char>(m[i]))) n = n * 10 + (m[i++] - '0');
  *number = n;
  *spec = "s";
  if (i < m.size() && m[i] == '!') {
    // "%1!08x!" gives number 1 and spec "08x", with the index moved past the second '!'. Without a
    // closing '!' the first one stays ordinary text and the insert is printed as a string.
    size_t close = m.find('!', i + 1);
    if (close != std::string::npos) {
      *spec = m.substr(i + 1, close - i - 1);
      i = close + 1;
    }
  }
  return i;
}

// Breaks each line at the last blank before `width` characters.
std::string wrap(const std::string& text, size_t width) {
  std::string out;
  // column counts the characters on the current output line. last_blank is an index into out, not
  // into text, because each break makes out longer than what has been read.
  size_t column = 0, last_blank = std::string::npos;
  for (char c : text) {
    out += c;
    // A line break already in the text starts a fresh line. Forgetting the blank matters too: it
    // belongs to the finished line, and breaking there later would split the wrong one.
    if (c == '\n') {
      column = 0;
      last_blank = std::string::npos;
      continue;
    }
    if (c == ' ') last_blank = out.size() - 1;
    // With width 5, "ab cd ef" passes the limit at its second blank, which is replaced, giving "ab
    // cd" and "ef" on separate lines. A word longer than the width has no blank to break at and
    // stays whole until the next blank arrives.
    if (++column > width && last_blank != std::string::npos) {
      out.replace(last_blank, 1, "\r\n");
      // What follows the new two-character break has already been written and now opens the next
      // line, so its length is the new column. No blank can be in it, as last_blank was the latest
      // one.
      column = out.size() - (last_blank + 2);
      last_blank = std::string::npos;
    }
  }
  return out;
}

// Works in two passes: the first finds the highest insert number and fetches that many arguments,
// the second writes the text. Returns false when inserts need arguments and args is null, or when
// an insert's format is refused; out may then hold part of the text, and the caller discards it.
bool expand(const std::string& m, DWORD flags, va_list* args, std::string& out) {
  const bool ignore_inserts = flags & FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD width = flags & FORMAT_MESSAGE_MAX_WIDTH_MASK;
  std::vector<DWORD_PTR> values;
  if (!ignore_inserts) {
    // Arguments are fetched before any output because a va_list can only be read forwards, while a
    // message may use its inserts out of order or repeatedly. "%2 %1 %2" needs two values, each
    // read once.
    int highest = 0;
    for (size_t i = 0; i + 1 < m.size(); ++i) {
      if (m[i] != '%') continue;
      if (m[i + 1] >= '1' && m[i + 1] <= '9') {
        int n;
        std::string spec;
        parse_insert(m, i + 1, &n, &spec);
        highest = std::max(highest, n);
      }
      ++i;  // "%%" and the like take the next character with them
    }
    if (highest > 0) {
      // Only a message that really has inserts needs args; plain text passes with a null pointer.
      if (!args) return false;
      values.resize(static_cast<size_t>(highest));
      for (int k = 0; k < highest; ++k) {
        // With FORMAT_MESSAGE_ARGUMENT_ARRAY the args pointer is really the address of an array of
        // DWORD_PTR, so it is cast and indexed. Otherwise each value is taken from the caller's
        // va_list, one pointer-sized slot at a time.
        values[k] = (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) ? reinterpret_cast<const DWORD_PTR*>(args)[k]
                                                            : va_arg(*args, DWORD_PTR);
      }
    }
  }
  for (size_t i = 0; i < m.size(); ++i) {
    char c = m[i];
    // A '%' that is the last character has nothing to introduce and is copied as it stands.
    if (c == '%' && i + 1 < m.size()) {
      char d = m[i + 1];
      if (d >= '1' && d <= '9') {
        int n;
        std::string spec;
        size_t end = parse_insert(m, i + 1, &n, &spec);
        // With inserts ignored, the whole sequence including any "!fmt!" is copied unchanged, so
        // the text can be expanded later. The other escapes, such as "%n", are still carried out.
        if (ignore_inserts)
          out += m.substr(i, end - i);
        else if (!format_insert(spec, values[n - 1], out))
          return false;
        // The loop's own increment then lands on the first character after the insert.
        i = end - 1;
        continue;
      }
      ++i;
      switch (d) {
        case '0': return true;  // the message ends here, without its line break
        case 'n': out += "\r\n"; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: out += d;  // "%%", "%.", "%!", "% "
      }
      continue;
    }
    // A CR LF pair counts as one break and gives one blank, so "a\r\nb" becomes "a b". The line
    // end that FormatMessageA adds to system texts turns into a trailing blank in the same way.
    // Breaks written as "%n" were added above and remain.
    if ((c == '\r' || c == '\n') && width != 0) {
      // With a width set, the text's own line breaks become blanks.
      if (c == '\r' && i + 1 < m.size() && m[i + 1] == '\n') ++i;
      out += ' ';
      continue;
    }
    out += c;
  }
  // The width field has two special values: 0 leaves the lines as they are, and the full mask
  // removes the text's own breaks without adding new ones. Only values between them wrap.
  if (width != 0 && width != FORMAT_MESSAGE_MAX_WIDTH_MASK) out = wrap(out, width);
  return true;
}

}  // namespace
}  // namespace k32

using k32::fail;

// Takes the raw text from the caller's string or the system table, expands it, then delivers it in
// the caller's buffer or in a new block. Returns the length without the terminator; failures
// return 0 and set the last error. An empty result also returns 0, but without setting an error.
extern "C" DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID source, DWORD id, DWORD language, LPSTR buffer,
                                       DWORD size, va_list* args) {
  // Needed in both delivery modes: with FORMAT_MESSAGE_ALLOCATE_BUFFER this is the address of the
  // pointer that receives the block.
  if (!buffer) return fail(ERROR_INVALID_PARAMETER, 0u);
  std::string message;
  // A string source takes precedence over the other source flags, and id and language are then not
  // looked at.
  if (flags & FORMAT_MESSAGE_FROM_STRING) {
    if (!source) return fail(ERROR_INVALID_PARAMETER, 0u);
    message = static_cast<const char*>(source);
  } else {
    // The low ten bits are the primary language, so every English variant passes: 0x0409 gives 9,
    // LANG_ENGLISH. German, 0x0407, gives 7 and is refused, as the table is English only.
    DWORD primary = language & 0x3FF;
    if (language != 0 && primary != LANG_NEUTRAL && primary != LANG_ENGLISH)
      return fail(ERROR_RESOURCE_LANG_NOT_FOUND, 0u);
    // When the system flag is combined with the module flag, the lookup goes straight to the
    // system table.
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM)) {
      // Modules carry no message tables here.
      return fail((flags & FORMAT_MESSAGE_FROM_HMODULE) ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_INVALID_PARAMETER, 0u);
    }
    const char* text = k32::system_message(id);
    if (!text) return fail(ERROR_MR_MID_NOT_FOUND, 0u);
    message = std::string(text) + "\r\n";
  }
  std::string out;
  if (!k32::expand(message, flags, args, out)) return fail(ERROR_INVALID_PARAMETER, 0u);

  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // In this mode size is a minimum, not a limit. "Access is denied." with its line break has 19
    // characters, so a size of 0 still allocates 20 bytes.
    size_t bytes = std::max<size_t>(size, out.size() + 1);
    // LMEM_FIXED makes the returned handle the memory address itself, so it can be used without
    // locking. The block passes to the caller, who releases it with LocalFree.
    auto* p = static_cast<char*>(LocalAlloc(LMEM_FIXED, bytes));
    if (!p) return fail(ERROR_NOT_ENOUGH_MEMORY, 0u);
    std::memcpy(p, out.c_str(), out.size() + 1);
    *reinterpret_cast<LPSTR*>(buffer) = p;
    return static_cast<DWORD>(out.size());
  }
  // The terminator must fit as well: a text of 19 characters needs a size of 20. The check comes
  // before the copy, so a buffer that is too small is left untouched and the text is not cut
  // short.
  if (size < out.size() + 1) return fail(ERROR_INSUFFICIENT_BUFFER, 0u);
  std::memcpy(buffer, out.c_str(), out.size() + 1);
  return static_cast<DWORD>(out.size());
}
