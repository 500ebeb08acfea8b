/*
 * Carries client requests over named shared memory: create() makes the blocks, the semaphore and
 * the request event, and serve() takes one posted request through to its reply. The pending word
 * in the notify block drives it, going from posted to taken to idle, while the request's arguments
 * lie in the data block. serve() finds the asker through the reply event, runs the request under
 * the manager's lock, and only then frees the pending word and signals the reply. Opened reply
 * events are kept in a small ring for later requests.
 */
#include "request_channel.h"

#include <atomic>
#include <vector>

#include "machine_clients.h"
#include "quen/client_protocol.h"
#include "quen/control_id.h"

namespace quenalto {

using namespace quen;

namespace {

constexpr uint32_t kPending = 0;
constexpr uint32_t kCode = 1;
constexpr uint32_t kEventNumber = 2;

// The security of an object the clients open: a DACL that gives `owner`
// (a SID) every right and every authenticated user's process `client_rights`.
class ClientAccess {
 public:
  // Each step runs only if the one before it succeeded, so ok_ means the whole descriptor is
  // usable. The descriptor points at acl_ and attributes_ at the descriptor, all inside this
  // object, so it must stay in place and alive until the objects are created.
  ClientAccess(const std::vector<BYTE>& owner, DWORD client_rights) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID users = nullptr;
    std::vector<BYTE> owner_sid = owner;
    ok_ = !owner_sid.empty() && IsValidSid(owner_sid.data()) &&
          AllocateAndInitializeSid(&nt, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0, &users) &&
          InitializeAcl(acl(), sizeof acl_, ACL_REVISION) &&
          AddAccessAllowedAce(acl(), ACL_REVISION, GENERIC_ALL, owner_sid.data()) &&
          AddAccessAllowedAce(acl(), ACL_REVISION, client_rights, users) &&
          InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
          SetSecurityDescriptorDacl(&descriptor_, TRUE, acl(), FALSE);
    // AddAccessAllowedAce copied the SID into the ACL, so it can be freed here, also when a later
    // step failed.
    if (users) FreeSid(users);
    attributes_ = SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), &descriptor_, TRUE};
  }
  // Nothing when the descriptor could not be made.
  SECURITY_ATTRIBUTES* attributes() { return ok_ ? &attributes_ : nullptr; }

 private:
  ACL* acl() { return reinterpret_cast<ACL*>(acl_); }
  // An ACL must be DWORD-aligned. Its header takes 8 bytes and each entry 8 plus its SID: a
  // 28-byte account SID and the 12-byte group SID give 8 + 36 + 20 = 64 of the 128. An entry that
  // did not fit would fail to be added and leave ok_ false.
  alignas(DWORD) BYTE acl_[128] = {};
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool ok_ = false;
};

}  // namespace

uint32_t RequestChannel::create() {
  // Every logged-on user's process may open, map, signal and wait on them
  // as the clients do; the service's own account may do anything.
  const std::vector<BYTE> service = user_of(GetCurrentProcess());
  ClientAccess mappings(service, FILE_MAP_READ | FILE_MAP_WRITE);
  ClientAccess semaphore(service, SYNCHRONIZE | SEMAPHORE_MODIFY_STATE);
  ClientAccess event(service, SYNCHRONIZE | EVENT_MODIFY_STATE);
  if (!mappings.attributes() || !semaphore.attributes() || !event.attributes()) {
    report_("cannot make the security descriptor of the client objects");
    return ERROR_INVALID_SECURITY_DESCR;
  }

  auto failed = [&](const char* what) {
    // Read first, as the report and close() may change the thread's last error. A last error of 0
    // is turned into ERROR_GEN_FAILURE below, because 0 from create() means success.
    const uint32_t error = GetLastError();
    report_(std::string("cannot make ") + what + " (error " + std::to_string(error) + ")");
    close();
    return error != 0 ? error : static_cast<uint32_t>(ERROR_GEN_FAILURE);
  };
  auto map = [](const k32::UniqueHandle& mapping) {
    // A length of 0 maps the whole section.
    return static_cast<volatile uint32_t*>(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 0));
  };
  data_mapping_.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, mappings.attributes(), PAGE_READWRITE, 0,
                                         sizeof(ServiceDataBlock), SERVICE_DATA_BLOCK_NAME));
  if (!data_mapping_) return failed(SERVICE_DATA_BLOCK_NAME);
  data_.reset(map(data_mapping_));
  if (!data_) return failed(SERVICE_DATA_BLOCK_NAME);
  notify_mapping_.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, mappings.attributes(), PAGE_READWRITE, 0,
                                           sizeof(ServiceNotifyBlock), SERVICE_NOTIFY_BLOCK_NAME));
  if (!notify_mapping_) return failed(SERVICE_NOTIFY_BLOCK_NAME);
  notify_.reset(map(notify_mapping_));
  if (!notify_) return failed(SERVICE_NOTIFY_BLOCK_NAME);
  // One of one is free at the start, so the semaphore admits a single holder at a time.
  semaphore_.reset(CreateSemaphoreA(semaphore.attributes(), 1, 1, SERVICE_SEMAPHORE_NAME));
  if (!semaphore_) return failed(SERVICE_SEMAPHORE_NAME);
  // Manual reset and not signalled: once set it stays set until serve() or reset() clears it, so a
  // request posted while the service is busy still wakes the next wait.
  request_event_.reset(CreateEventA(event.attributes(), TRUE, FALSE, SERVICE_REQUEST_EVENT_NAME));
  if (!request_event_) return failed(SERVICE_REQUEST_EVENT_NAME);
  return 0;
}

void RequestChannel::close() {
  // Also run by a create() that failed halfway and by the destructor, so it has to cope with
  // objects that were not made. Views are unmapped before their mappings are closed.
  replies_ = {};
  request_event_.reset();
  semaphore_.reset();
  notify_.reset();
  notify_mapping_.reset();
  data_.reset();
  data_mapping_.reset();
}

void RequestChannel::reset() {
  if (request_event_) ResetEvent(request_event_.get());
  // The blocks may outlive a service that stopped inside a request.
  if (notify_)
    for (uint32_t i = 0; i < sizeof(ServiceNotifyBlock) / 4; ++i) notify_.get()[i] = 0;
}

RequestChannel::Served RequestChannel::serve(PMSuper& manager) {
  volatile uint32_t* const notify = notify_.get();
  // Reset before taking: a request posted from now on sets it again.
  ResetEvent(request_event_.get());
  std::atomic_ref<uint32_t> pending(const_cast<uint32_t&>(notify[kPending]));
  uint32_t posted = REQUEST_POSTED;
  // The exchange claims the request only if the word still says posted; a wake-up with nothing
  // posted ends here. Acquire keeps the reads of the code and number below from moving ahead of
  // the claim.
  if (!pending.compare_exchange_strong(posted, REQUEST_TAKEN, std::memory_order_acquire)) return Served::Nothing;
  const uint32_t code = notify[kCode];
  const uint32_t number = notify[kEventNumber];
  HANDLE reply = reply_event(number);
  const std::optional<Requester> asker = reply != nullptr ? requester_of(reply) : std::nullopt;
  if (!asker) {
    // Nobody waits for this reply: drop the request rather than run it for no one.
    char name[REPLY_EVENT_NAME_BYTES];
    reply_event_name(number, name);
    report_(std::string("request ") + std::to_string(code) + " dropped: its reply event " + name + " is gone");
    // The kept handle is closed too, so a later request with this number opens the event by name
    // afresh.
    forget_reply_event(number);
    pending.store(REQUEST_IDLE, std::memory_order_release);
    return Served::Dropped;
  }
  Requester who = *asker;
  volatile uint32_t* const data = data_.get();
  // The account lookup opens the process and its token, so it is done for a stop request alone,
  // and before the manager's lock is taken. Without a known process service_account is left as it
  // was.
  if (code == code_kx_set_control && data[2] == STOP_SERVICE && who.process)
    who.service_account = runs_as_this_account(*who.process);

  PMSuper::Outcome outcome;
  {
    const auto lock = manager.lock_for_request();
    outcome = manager.run_request(code, data, who);
  }
  // The stop request gets no reply: its client's wait runs out.
  if (outcome == PMSuper::Outcome::Stop) return Served::Stop;
  // Idle is stored before the event is set, so a client woken by the reply finds the slot free;
  // release keeps whatever the run wrote ahead of it. The stop path above leaves the word taken,
  // and reset() clears it at the next start.
  pending.store(REQUEST_IDLE, std::memory_order_release);
  SetEvent(reply);
  return Served::Answered;
}

// The slot keeps ownership of the returned handle, which is good until the slot is replaced or
// forgotten or the channel is closed. Slots are refilled in turn: after slot 15 comes slot 0, so
// the 17th newly opened event closes the first. A failed open uses up no slot.
HANDLE RequestChannel::reply_event(uint32_t number) {
  for (const KeptReplyEvent& kept : replies_)
    if (kept.event && kept.number == number) return kept.event.get();
  char name[REPLY_EVENT_NAME_BYTES];
  reply_event_name(number, name);
  k32::UniqueHandle event(OpenEventA(EVENT_MODIFY_STATE, FALSE, name));
  if (!event) return nullptr;
  KeptReplyEvent& slot = replies_[next_reply_];
  next_reply_ = (next_reply_ + 1) % replies_.size();
  slot = {number, std::move(event)};  // closes the one it replaces
  return slot.event.get();
}

void RequestChannel::forget_reply_event(uint32_t number) {
  for (KeptReplyEvent& kept : replies_)
    if (kept.event && kept.number == number) kept = {};
}

// serve() leaves the word idle after an answer or a drop, so the predicate describes the state in
// which nothing new has come yet.
bool RequestChannel::watch_for_next() {
  return watch_pending(const_cast<uint32_t&>(notify_.get()[kPending]),
                       [](uint32_t state) { return state == REQUEST_IDLE; }, NEXT_REQUEST_WATCH_NS);
}

}  // namespace quenalto
