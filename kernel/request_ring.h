// The driver request ring, kernel side: posting requests for the service and
// waiting for its answers.
//
// The ring has a page of its own, so mapping it into the service shows
// nothing else of the kernel. The writer keeps its own write count and
// layout: it never reads the header's layout words and takes the service's
// read count only as a number to compare, so nothing a process writes into
// the mapped page makes it write outside its entries.
#pragma once

#include <ntddk.h>

#include "quen/request_ring.h"

namespace quenphys {

class RequestRing {
 public:
  // At driver entry. False when the ring cannot be made: then every post
  // fails and IOCTL_MAP_RING answers 0.
  bool create();
  // At unload.
  void destroy();

  bool exists() const { return words_ != nullptr; }
  // The descriptor that maps the ring's page into the service.
  PMDL mdl() const { return mdl_; }
  PVOID address() const { return const_cast<ULONG*>(words_); }

  // Writes one entry; false when the ring is full.
  bool post(const quen::DriverRequest& request);
  // Posts the request and waits up to 10 s for the service: 0 when it
  // confirmed, 9 when it refused, did not answer in time or the ring is full.
  ULONG post_service_request(ULONG code, ULONG card, ULONG value1, ULONG value2);
  // IOCTL_SIGNAL_EVENT: signals the event a waiting request's token names;
  // any other token is ignored.
  void signal(ULONG token);

 private:
  struct Waiting {
    LIST_ENTRY link;
    ULONG success_token;
    ULONG failure_token;
    KEVENT success;
    KEVENT failure;
  };
  bool post_locked(const quen::DriverRequest& request);
  bool token_in_use(ULONG id) const;

  volatile ULONG* words_ = nullptr;
  PMDL mdl_ = nullptr;
  KSPIN_LOCK lock_ = 0;  // posts and the list of waiting requests
  LIST_ENTRY waiting_;
  ULONGLONG write_count_ = 0;
  ULONG next_id_ = 1;
};

}  // namespace quenphys
