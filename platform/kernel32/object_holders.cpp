/*
 * Turns a handle into its slot and, once dead processes are swept out under the guard, searches
 * the holder chain of every process record in use for that slot.
 */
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
  table.sweep();
  const Shared& s = table.shared();
  for (const ProcessRecord& record : s.processes) {
    if (record.pid == 0) continue;
    // The step limit ends the walk even if the links form a loop.
    for (uint32_t at = record.first_holder, steps = 0; at < kHolderCount && steps < kHolderCount; ++steps) {
      const Holder& holder = s.holders[at];
      if (holder.slot == ref->index() && holder.count > 0) {
        found.push_back({record.pid, record.start_time});
        break;
      }
      at = holder.next;
    }
  }
  return found;
}

}  // namespace k32
