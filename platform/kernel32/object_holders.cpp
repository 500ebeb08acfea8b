#include "object_holders.h"

#include "object_table.h"

namespace k32 {

using namespace objects;

std::vector<ObjectHolder> object_holders(HANDLE h) {
  std::vector<ObjectHolder> found;
  auto ref = lookup_as<SlotRef>(h);
  if (!ref) return fail(ERROR_INVALID_HANDLE, found);
  Table& table = ref->table();
  Table::Guard guard(table);
  const Shared& s = table.shared();
  // Only this object's holders are looked at: a holder that died is left
  // out here, and its references go at the table's next sweep. The walk
  // ends once every process that refers to the object has been seen.
  uint32_t unseen = s.slots[ref->index()].refs;
  for (uint32_t i = 0; i < kProcessCount && unseen > 0; ++i) {
    const ProcessRecord& record = s.processes[i];
    if (record.pid == 0) continue;
    for (uint32_t at = record.first_holder, steps = 0; at < kHolderCount && steps < kHolderCount; ++steps) {
      const Holder& holder = s.holders[at];
      if (holder.slot == ref->index() && holder.count > 0) {
        --unseen;
        if (!table.process_dead(record.pid, record.start_time)) found.push_back({record.pid, record.start_time});
        break;
      }
      at = holder.next;
    }
  }
  return found;
}

}  // namespace k32
