// The service control manager API. Clients (OpenSCManagerA, CreateServiceA,
// StartServiceA, ...) and service programs (StartServiceCtrlDispatcherA,
// RegisterServiceCtrlHandlerA, SetServiceStatus) talk to the machine's
// service manager, the `services` program, over ROOT/run/scm.sock.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <windows.h>
#include <winsvc.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "handles.h"
#include "machine.h"
#include "scm/client.h"
#include "scm/protocol.h"

namespace {

// Counted in characters without the final NUL.
constexpr size_t kMaxNameLength = 256;

// One connection to the manager, shared by a manager handle and the service
// handles opened through it; one request at a time.
class Connection {
 public:
  // Takes ownership of the descriptor, which the destructor closes; copying is deleted because two
  // owners would close it twice.
  explicit Connection(int fd) : fd_(fd) {}
  ~Connection() { ::close(fd_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Null both when no machine root is set and when the manager cannot be reached; OpenSCManagerA
  // turns either into one error.
  static std::shared_ptr<Connection> open() {
    std::filesystem::path root = machine::root();
    int fd = root.empty() ? -1 : scm::connect_to(machine::run_dir() / scm::kSocketName);
    if (fd < 0) return nullptr;
    return std::make_shared<Connection>(fd);
  }

  // The reply's fields after "ok"; nullopt with the last error set otherwise.
  std::optional<scm::Fields> call(const scm::Fields& request, SERVICE_STATUS* status_on_error = nullptr) {
    std::optional<scm::Fields> reply;
    {
      // Held over the send and the receive, because a reply is matched to its request by order
      // alone. Without it, two threads using handles of one connection could take each other's
      // answer. A long "wait" request therefore holds up the other calls on the same connection.
      std::lock_guard lock(mutex_);
      if (scm::send_packet(fd_, request)) reply = scm::recv_packet(fd_);
    }
    // A failed send, a failed receive and an empty reply look alike to the caller. From here on
    // field 0 exists.
    if (!reply || reply->empty()) return k32::fail(RPC_S_SERVER_UNAVAILABLE, std::optional<scm::Fields>());
    if ((*reply)[0] == "ok") return scm::Fields(reply->begin() + 1, reply->end());
    // An error reply has its code in field 1 and may have a service status from field 2 on. A
    // missing or unreadable code becomes ERROR_INVALID_DATA.
    auto code = reply->size() >= 2 ? scm::parse_u32((*reply)[1]) : std::nullopt;
    if (status_on_error) scm::parse_status(*reply, 2, status_on_error);
    return k32::fail(code.value_or(ERROR_INVALID_DATA), std::optional<scm::Fields>());
  }

 private:
  int fd_;
  std::mutex mutex_;
};

// Service handles share this connection by shared_ptr, so closing the manager handle leaves them
// working; the descriptor is closed when the last holder lets go.
struct ManagerHandle : k32::Object {
  std::shared_ptr<Connection> connection;
  const char* type_name() const override { return "ServiceManager"; }
};

// Remembers the name and no state. Each operation sends the name again, so whether the service
// still exists is for the manager to answer.
struct ServiceHandle : k32::Object {
  std::shared_ptr<Connection> connection;
  std::string name;
  const char* type_name() const override { return "Service"; }
};

bool valid_service_name(LPCSTR name) {
  // Reading at most 257 characters is enough to decide: 256 pass, 257 do not, and a far longer
  // string is not scanned to its end.
  if (name == nullptr || name[0] == 0 || strnlen(name, kMaxNameLength + 1) > kMaxNameLength) return false;
  // The name becomes one registry key, and a backslash in it would make it a path to a key further
  // down.
  return std::strpbrk(name, "/\\") == nullptr;
}

// A std::string cannot be built from null. In a request, an absent string and an empty one are
// therefore the same field.
std::string text_or_empty(LPCSTR s) { return s ? std::string(s) : std::string(); }

// REG_MULTI_SZ-style dependency lists travel as one field with '\n' between names.
std::string dependencies(LPCSTR list) {
  std::string out;
  // An empty string ends the list, so "A\0B\0\0" becomes "A\nB", while null and an empty list both
  // give "". The caller must supply that second NUL, since the step over each name relies on it.
  for (const char* p = list; p && *p; p += std::strlen(p) + 1) {
    if (!out.empty()) out += '\n';
    out += p;
  }
  return out;
}

// Does not ask the manager anything: both callers come here only after an "ok" for this name.
SC_HANDLE new_service_handle(const std::shared_ptr<Connection>& c, const std::string& name) {
  auto h = std::make_shared<ServiceHandle>();
  h->connection = c;
  h->name = name;
  return k32::insert_handle(h);
}

// --- The service program's side ---

struct Dispatcher {
  // Guards the fields below and also the sends on fd, since service threads report their status
  // while the dispatcher's thread answers controls.
  std::mutex mutex;
  // Set once the manager has accepted the attach and not cleared afterwards, so a second
  // dispatcher call is refused even when the first has returned.
  bool active = false;
  int fd = -1;          // connection to the manager
  int stopped_fd = -1;  // an eventfd: the service reported SERVICE_STOPPED
  std::string name;
  // At most one of the two handlers is set: register_handler stores both at once, and its callers
  // pass null for the other kind.
  LPHANDLER_FUNCTION handler = nullptr;
  LPHANDLER_FUNCTION_EX handler_ex = nullptr;
  LPVOID context = nullptr;
  HANDLE status_handle = nullptr;
};

Dispatcher& dispatcher() {
  static Dispatcher* d = new Dispatcher;  // never destroyed: the service's threads may outlive main
  return *d;
}

// Holds no data; the handle value itself is what SetServiceStatus compares.
struct StatusHandle : k32::Object {
  const char* type_name() const override { return "ServiceStatus"; }
};

// Sends under the mutex, so a status report and a "control-done" from another thread cannot mix on
// the socket. Callers must not hold the mutex already, as it is not recursive. False before the
// attach or when the send fails.
bool send_to_manager(const scm::Fields& fields) {
  Dispatcher& d = dispatcher();
  std::lock_guard lock(d.mutex);
  return d.fd >= 0 && scm::send_packet(d.fd, fields);
}

// Copies the handler under the lock and calls it after letting go: a handler normally calls
// SetServiceStatus, which takes the same mutex and would otherwise deadlock.
void run_handler(DWORD control) {
  Dispatcher& d = dispatcher();
  LPHANDLER_FUNCTION handler;
  LPHANDLER_FUNCTION_EX handler_ex;
  LPVOID context;
  {
    std::lock_guard lock(d.mutex);
    handler = d.handler;
    handler_ex = d.handler_ex;
    context = d.context;
  }
  // An extended handler gets event type 0 and no event data, and its return value is dropped. With
  // no handler registered yet, the control passes without effect.
  if (handler_ex)
    handler_ex(control, 0, nullptr, context);
  else if (handler)
    handler(control);
}

SERVICE_STATUS_HANDLE register_handler(LPCSTR name, LPHANDLER_FUNCTION handler, LPHANDLER_FUNCTION_EX handler_ex,
                                       LPVOID context) {
  if (name == nullptr || (handler == nullptr && handler_ex == nullptr))
    return k32::fail(ERROR_INVALID_PARAMETER, SERVICE_STATUS_HANDLE(nullptr));
  Dispatcher& d = dispatcher();
  std::lock_guard lock(d.mutex);
  // A program of one service gets its handler whatever name it gives, as on
  // Windows for a service in its own process.
  if (!d.active) return k32::fail(ERROR_SERVICE_DOES_NOT_EXIST, SERVICE_STATUS_HANDLE(nullptr));
  // Replaced together, so registering the other kind of handler leaves no old handler or context
  // behind.
  d.handler = handler;
  d.handler_ex = handler_ex;
  d.context = context;
  // Registering again gives back the same handle, so a thread that kept the earlier one can still
  // report.
  if (d.status_handle == nullptr) d.status_handle = k32::insert_handle(std::make_shared<StatusHandle>());
  return d.status_handle;
}

}  // namespace

namespace scm {

// The waiting is done in the manager, in a single request. `status` may be null; otherwise it gets
// the status from the reply, be it success or error, and zeros if there was none. An invalid
// handle leaves it untouched.
BOOL wait_for_state(SC_HANDLE service, DWORD state, DWORD timeout_ms, SERVICE_STATUS* status) {
  auto h = k32::lookup_as<ServiceHandle>(service);
  if (!h) return k32::fail(ERROR_INVALID_HANDLE, FALSE);
  SERVICE_STATUS s{};
  auto reply = h->connection->call({"wait", h->name, std::to_string(state), std::to_string(timeout_ms)}, &s);
  // A successful reply has lost its "ok", so the status starts at field 0; for an error reply,
  // call has already read it from field 2.
  if (reply) parse_status(*reply, 0, &s);
  if (status) *status = s;
  return reply ? TRUE : FALSE;
}

}  // namespace scm

extern "C" {

SC_HANDLE WINAPI OpenSCManagerA(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwDesiredAccess) {
  // Null and "" mean this machine; a name given is refused as unreachable, even this computer's
  // own.
  if (lpMachineName != nullptr && lpMachineName[0] != 0) return k32::fail(RPC_S_SERVER_UNAVAILABLE, SC_HANDLE(nullptr));
  if (lpDatabaseName != nullptr && !machine::iequals(lpDatabaseName, SERVICES_ACTIVE_DATABASEA))
    return k32::fail(ERROR_DATABASE_DOES_NOT_EXIST, SC_HANDLE(nullptr));
  // Each manager handle gets its own connection, so requests made through two of them do not wait
  // for each other.
  auto c = Connection::open();
  if (!c) return k32::fail(RPC_S_SERVER_UNAVAILABLE, SC_HANDLE(nullptr));
  auto h = std::make_shared<ManagerHandle>();
  h->connection = c;
  return k32::insert_handle(h);
}

SC_HANDLE WINAPI OpenServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess) {
  auto m = k32::lookup_as<ManagerHandle>(hSCManager);
  if (!m) return k32::fail(ERROR_INVALID_HANDLE, SC_HANDLE(nullptr));
  if (!valid_service_name(lpServiceName)) return k32::fail(ERROR_INVALID_NAME, SC_HANDLE(nullptr));
  // The manager decides whether the service exists, and call has set the last error already, so
  // null is returned as it is.
  if (!m->connection->call({"open", lpServiceName})) return nullptr;
  return new_service_handle(m->connection, lpServiceName);
}

SC_HANDLE WINAPI CreateServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, LPCSTR lpDisplayName,
                                DWORD dwDesiredAccess, DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl,
                                LPCSTR lpBinaryPathName, LPCSTR lpLoadOrderGroup, LPDWORD lpdwTagId,
                                LPCSTR lpDependencies, LPCSTR lpServiceStartName, LPCSTR lpPassword) {
  auto m = k32::lookup_as<ManagerHandle>(hSCManager);
  if (!m) return k32::fail(ERROR_INVALID_HANDLE, SC_HANDLE(nullptr));
  if (!valid_service_name(lpServiceName)) return k32::fail(ERROR_INVALID_NAME, SC_HANDLE(nullptr));
  // The path goes into the request as a string, so null has to be stopped here. Asking for a tag
  // is refused, since no tag is read from the reply.
  if (lpBinaryPathName == nullptr || lpBinaryPathName[0] == 0 || lpdwTagId != nullptr)
    return k32::fail(ERROR_INVALID_PARAMETER, SC_HANDLE(nullptr));
  // Fields are known by position and numbers travel as decimal text: SERVICE_WIN32_OWN_PROCESS,
  // 0x10, is sent as "16". The order has to stay the one the manager reads.
  if (!m->connection->call({"create", lpServiceName, text_or_empty(lpDisplayName), std::to_string(dwServiceType),
                            std::to_string(dwStartType), std::to_string(dwErrorControl), lpBinaryPathName,
                            text_or_empty(lpLoadOrderGroup), dependencies(lpDependencies),
                            text_or_empty(lpServiceStartName)}))
    return nullptr;
  return new_service_handle(m->connection, lpServiceName);
}

BOOL WINAPI StartServiceA(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCSTR* lpServiceArgVectors) {
  auto h = k32::lookup_as<ServiceHandle>(hService);
  if (!h) return k32::fail(ERROR_INVALID_HANDLE, FALSE);
  // Bounding the count first keeps the request, with its two leading fields, within kMaxFields. A
  // null array is fine when the count is 0.
  if (dwNumServiceArgs > scm::kMaxFields - 8 || (dwNumServiceArgs > 0 && lpServiceArgVectors == nullptr))
    return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  scm::Fields request{"start", h->name};
  for (DWORD i = 0; i < dwNumServiceArgs; ++i) {
    // Found before anything is sent, so the service is not started with part of its arguments.
    if (lpServiceArgVectors[i] == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
    request.push_back(lpServiceArgVectors[i]);
  }
  return h->connection->call(request) ? TRUE : FALSE;
}

BOOL WINAPI ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus) {
  auto h = k32::lookup_as<ServiceHandle>(hService);
  if (!h) return k32::fail(ERROR_INVALID_HANDLE, FALSE);
  if (lpServiceStatus == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  SERVICE_STATUS s{};
  // A refused control can still carry the service's status, which call puts into s; the caller's
  // structure is therefore written on failure as well.
  auto reply = h->connection->call({"control", h->name, std::to_string(dwControl)}, &s);
  if (reply) scm::parse_status(*reply, 0, &s);
  *lpServiceStatus = s;
  return reply ? TRUE : FALSE;
}

BOOL WINAPI QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus) {
  auto h = k32::lookup_as<ServiceHandle>(hService);
  if (!h) return k32::fail(ERROR_INVALID_HANDLE, FALSE);
  if (lpServiceStatus == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  auto reply = h->connection->call({"query", h->name});
  if (!reply) return FALSE;
  SERVICE_STATUS s{};
  // Parsed into a local first, so unlike ControlService this leaves the caller's structure alone
  // when it fails.
  if (!scm::parse_status(*reply, 0, &s)) return k32::fail(ERROR_INVALID_DATA, FALSE);
  *lpServiceStatus = s;
  return TRUE;
}

// The services of the database (the keys under the Services key with a
// Type) that match the type and state masks, each with its status from the
// manager; entries first, their names after them. A buffer too small for
// them all gets the entries that fit, ERROR_MORE_DATA, the bytes the rest
// need, and the resume handle points at the first one left out.
BOOL WINAPI EnumServicesStatusA(SC_HANDLE hSCManager, DWORD dwServiceType, DWORD dwServiceState,
                                LPENUM_SERVICE_STATUSA lpServices, DWORD cbBufSize, LPDWORD pcbBytesNeeded,
                                LPDWORD lpServicesReturned, LPDWORD lpResumeHandle) {
  auto m = k32::lookup_as<ManagerHandle>(hSCManager);
  if (!m) return k32::fail(ERROR_INVALID_HANDLE, FALSE);
  // A null buffer with size 0 is allowed: it is how a caller asks for the size needed.
  if (pcbBytesNeeded == nullptr || lpServicesReturned == nullptr || (lpServices == nullptr && cbBufSize != 0))
    return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  // The type mask needs at least one known bit. The state mask may hold only SERVICE_ACTIVE (1)
  // and SERVICE_INACTIVE (2), so 1, 2 and 3 pass while 0 and 4 are refused.
  if ((dwServiceType & (SERVICE_DRIVER | SERVICE_WIN32)) == 0 || (dwServiceState & SERVICE_STATE_ALL) == 0 ||
      (dwServiceState & ~static_cast<DWORD>(SERVICE_STATE_ALL)) != 0)
    return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  *pcbBytesNeeded = 0;
  *lpServicesReturned = 0;

  struct Found {
    std::string name, display;
    SERVICE_STATUS status;
  };
  std::vector<Found> found;
  HKEY services = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services", 0, KEY_READ, &services) == ERROR_SUCCESS) {
    char name[256];
    for (DWORD i = 0;; ++i) {
      // Set again for each key, because RegEnumKeyExA overwrites it with the length of the name
      // found.
      DWORD length = sizeof name;
      if (RegEnumKeyExA(services, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      HKEY key = nullptr;
      // Moves on to the next index, so a key that cannot be opened does not end the listing.
      if (RegOpenKeyExA(services, name, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
      DWORD type = 0, size = sizeof type, value_type = 0;
      const bool typed = RegQueryValueExA(key, "Type", nullptr, &value_type, reinterpret_cast<BYTE*>(&type), &size) ==
                             ERROR_SUCCESS && value_type == REG_DWORD;
      char display[256] = {};
      // One byte is held back: a string stored without its NUL is then still ended by the zeroed
      // array. A display name that does not fit makes the query fail, and the key name is used
      // instead.
      DWORD display_size = sizeof display - 1;
      if (RegQueryValueExA(key, "DisplayName", nullptr, &value_type, reinterpret_cast<BYTE*>(display), &display_size) !=
              ERROR_SUCCESS || value_type != REG_SZ)
        display[0] = 0;
      RegCloseKey(key);
      // Filtered by type before the manager is asked, which saves a request for each service of
      // another type.
      if (!typed || (type & dwServiceType) == 0) continue;
      auto reply = m->connection->call({"query", name});
      SERVICE_STATUS status{};
      // A service the manager gives no readable status for is left out instead of failing the
      // whole call.
      if (!reply || !scm::parse_status(*reply, 0, &status)) continue;
      // The pending states and SERVICE_PAUSED count as active; only SERVICE_STOPPED is inactive.
      const bool active = status.dwCurrentState != SERVICE_STOPPED;
      if (!(dwServiceState & (active ? SERVICE_ACTIVE : SERVICE_INACTIVE))) continue;
      found.push_back({name, display[0] ? display : name, status});
    }
    RegCloseKey(services);
  }

  // An index into the filtered list, which is built anew on each call, so it keeps its meaning
  // only if the caller passes the same masks again.
  const DWORD first = lpResumeHandle != nullptr ? *lpResumeHandle : 0;
  auto bytes_of = [](const Found& f) { return sizeof(ENUM_SERVICE_STATUSA) + f.name.size() + 1 + f.display.size() + 1; };
  size_t entries = 0, strings = 0;
  DWORD i = first;
  for (; i < found.size(); ++i) {
    // The total if this entry is taken as well. The structure's size is counted in the first
    // product and again in bytes_of, hence the subtraction: with one entry and 14 string bytes so
    // far, an entry with 9 more needs two structures plus 23 bytes.
    if ((entries + 1) * sizeof(ENUM_SERVICE_STATUSA) + strings + bytes_of(found[i]) - sizeof(ENUM_SERVICE_STATUSA) > cbBufSize) break;
    ++entries;
    strings += found[i].name.size() + 1 + found[i].display.size() + 1;
  }
  // The text starts right after the last entry taken, so it can be placed only once their number
  // is known.
  char* text = reinterpret_cast<char*>(lpServices) + entries * sizeof(ENUM_SERVICE_STATUSA);
  for (size_t e = 0; e < entries; ++e) {
    const Found& f = found[first + e];
    ENUM_SERVICE_STATUSA& out = lpServices[e];
    // The names point into the caller's own buffer and live as long as it does.
    out.lpServiceName = text;
    std::memcpy(text, f.name.c_str(), f.name.size() + 1);
    text += f.name.size() + 1;
    out.lpDisplayName = text;
    std::memcpy(text, f.display.c_str(), f.display.size() + 1);
    text += f.display.size() + 1;
    out.ServiceStatus = f.status;
  }
  *lpServicesReturned = static_cast<DWORD>(entries);
  if (i < found.size()) {
    // Counts the entries left out, not the whole list: this is what a call continuing from the
    // resume handle needs.
    size_t rest = 0;
    for (DWORD r = i; r < found.size(); ++r) rest += bytes_of(found[r]);
    *pcbBytesNeeded = static_cast<DWORD>(rest);
    if (lpResumeHandle) *lpResumeHandle = i;
    return k32::fail(ERROR_MORE_DATA, FALSE);
  }
  // Back to 0, so that the next call with the same variable starts from the beginning.
  if (lpResumeHandle) *lpResumeHandle = 0;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI ChangeServiceConfigA(SC_HANDLE hService, DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl,
                                 LPCSTR lpBinaryPathName, LPCSTR lpLoadOrderGroup, LPDWORD lpdwTagId,
                                 LPCSTR lpDependencies, LPCSTR lpServiceStartName, LPCSTR lpPassword,
                                 LPCSTR lpDisplayName) {
  auto h = k32::lookup_as<ServiceHandle>(hService);
  if (!h) return k32::fail(ERROR_INVALID_HANDLE, FALSE);
  // Numbers need no special case: SERVICE_NO_CHANGE goes out like any other value, as
  // "4294967295".
  if (lpdwTagId != nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  // Strings left as they are travel as "" (an empty string given is taken as unchanged too).
  return h->connection->call({"config", h->name, std::to_string(dwServiceType), std::to_string(dwStartType),
                              std::to_string(dwErrorControl), text_or_empty(lpBinaryPathName),
                              text_or_empty(lpLoadOrderGroup), dependencies(lpDependencies),
                              text_or_empty(lpServiceStartName), text_or_empty(lpDisplayName)})
             ? TRUE
             : FALSE;
}

BOOL WINAPI DeleteService(SC_HANDLE hService) {
  auto h = k32::lookup_as<ServiceHandle>(hService);
  if (!h) return k32::fail(ERROR_INVALID_HANDLE, FALSE);
  return h->connection->call({"delete", h->name}) ? TRUE : FALSE;
}

BOOL WINAPI CloseServiceHandle(SC_HANDLE hSCObject) {
  // The kind is checked first so that a handle to some other object is refused and stays open.
  if (!k32::lookup_as<ManagerHandle>(hSCObject) && !k32::lookup_as<ServiceHandle>(hSCObject))
    return k32::fail(ERROR_INVALID_HANDLE, FALSE);
  k32::remove_handle(hSCObject);
  return TRUE;
}

// Connects the program to the manager as the service it was started for,
// runs the service's main function on a thread of its own, and runs the
// control handler on this thread until the service reports SERVICE_STOPPED.
BOOL WINAPI StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA* lpServiceStartTable) {
  // The first entry must be complete even if a later one matches, as it is the one run when no
  // name does.
  if (lpServiceStartTable == nullptr || lpServiceStartTable[0].lpServiceName == nullptr ||
      lpServiceStartTable[0].lpServiceProc == nullptr)
    return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  // Names the service this process was started for. A program started without it, from a shell for
  // instance, is told that it cannot connect.
  const char* name = std::getenv(scm::kServiceNameVariable);
  if (name == nullptr || name[0] == 0 || machine::root().empty())
    return k32::fail(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT, FALSE);
  Dispatcher& d = dispatcher();
  {
    std::lock_guard lock(d.mutex);
    if (d.active) return k32::fail(ERROR_SERVICE_ALREADY_RUNNING, FALSE);
  }
  int fd = scm::connect_to(machine::run_dir() / scm::kSocketName);
  if (fd < 0) return k32::fail(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT, FALSE);
  std::optional<scm::Fields> reply;
  // The fields after "ok" in the reply are the start arguments for the service's main function.
  if (scm::send_packet(fd, {"attach", name, std::to_string(::getpid())})) reply = scm::recv_packet(fd);
  if (!reply || reply->empty() || (*reply)[0] != "ok") {
    ::close(fd);
    return k32::fail(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT, FALSE);
  }
  // A program of one service runs it whatever its table calls it; a program
  // of several runs the entry named like the service.
  const SERVICE_TABLE_ENTRYA* entry = &lpServiceStartTable[0];
  for (const SERVICE_TABLE_ENTRYA* e = lpServiceStartTable; e->lpServiceName != nullptr; ++e)
    if (e->lpServiceProc != nullptr && machine::iequals(e->lpServiceName, name)) entry = e;
  // Stays readable once written, so a stop reported before the loop reaches poll is still seen.
  int stopped = ::eventfd(0, EFD_CLOEXEC);
  {
    // Filled in before the thread starts: a service's main function usually registers its handler
    // at once, and register_handler refuses while active is false.
    std::lock_guard lock(d.mutex);
    d.active = true;
    d.fd = fd;
    d.stopped_fd = stopped;
    d.name = name;
  }

  // Shared with the detached thread, which may still be using the strings after this function has
  // returned.
  auto args = std::make_shared<std::vector<std::string>>();
  args->push_back(name);
  args->insert(args->end(), reply->begin() + 1, reply->end());
  LPSERVICE_MAIN_FUNCTIONA service_main = entry->lpServiceProc;
  std::thread([args, service_main] {
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which the lambda keeps alive. The closing null
    // is not part of the count passed on.
    for (auto& a : *args) argv.push_back(a.data());
    argv.push_back(nullptr);
    service_main(static_cast<DWORD>(args->size()), argv.data());
  }).detach();

  BOOL result = TRUE;
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopped, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Looked at before the socket, so a control that arrives together with the stop is no longer
    // run.
    if (fds[1].revents) break;
    if (!fds[0].revents) continue;
    auto packet = scm::recv_packet(fd);
    if (!packet) {  // the manager is gone
      result = k32::fail(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT, FALSE);
      break;
    }
    if (packet->size() == 2 && (*packet)[0] == "control") {
      if (auto code = scm::parse_u32((*packet)[1])) run_handler(*code);
      // Sent once the handler has returned, and also when the number was unreadable or no handler
      // was set, so the manager gets an answer to each control.
      send_to_manager({"control-done"});
    }
  }
  // The socket is shut down and not closed: its number stays taken, so a service thread that still
  // sends through d.fd cannot hit an unrelated file opened since.
  std::lock_guard lock(d.mutex);
  ::shutdown(d.fd, SHUT_RDWR);
  return result;
}

SERVICE_STATUS_HANDLE WINAPI RegisterServiceCtrlHandlerA(LPCSTR lpServiceName, LPHANDLER_FUNCTION lpHandlerProc) {
  return register_handler(lpServiceName, lpHandlerProc, nullptr, nullptr);
}

SERVICE_STATUS_HANDLE WINAPI RegisterServiceCtrlHandlerExA(LPCSTR lpServiceName, LPHANDLER_FUNCTION_EX lpHandlerProc,
                                                            LPVOID lpContext) {
  return register_handler(lpServiceName, nullptr, lpHandlerProc, lpContext);
}

BOOL WINAPI SetServiceStatus(SERVICE_STATUS_HANDLE hServiceStatus, LPSERVICE_STATUS lpServiceStatus) {
  Dispatcher& d = dispatcher();
  {
    std::lock_guard lock(d.mutex);
    // The lock ends with this block because send_to_manager takes the same mutex.
    if (hServiceStatus == nullptr || hServiceStatus != d.status_handle) return k32::fail(ERROR_INVALID_HANDLE, FALSE);
  }
  if (lpServiceStatus == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  DWORD state = lpServiceStatus->dwCurrentState;
  // Masked only for the check: 0x110 is judged as 0x10, while the report carries the type as
  // given.
  DWORD type = lpServiceStatus->dwServiceType & ~static_cast<DWORD>(SERVICE_INTERACTIVE_PROCESS);
  if (state < SERVICE_STOPPED || state > SERVICE_PAUSED ||
      (type != SERVICE_WIN32_OWN_PROCESS && type != SERVICE_WIN32_SHARE_PROCESS))
    return k32::fail(ERROR_INVALID_DATA, FALSE);
  scm::Fields report{"status"};
  scm::append_status(report, *lpServiceStatus);
  // Reported before the dispatcher is woken below. Once woken, it shuts the connection down, and a
  // final report sent after that would be lost.
  if (!send_to_manager(report)) return k32::fail(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT, FALSE);
  if (state == SERVICE_STOPPED) {
    uint64_t one = 1;
    ssize_t ignored = ::write(d.stopped_fd, &one, sizeof one);
    (void)ignored;
  }
  return TRUE;
}

}  // extern "C"
