// A registry transaction: the value changes made through the keys opened
// with it, kept in order until it commits.
#pragma once

#include <mutex>
#include <vector>

#include "handles.h"
#include "registry_store.h"

namespace reg {

struct Transaction : k32::Object {
  const char* type_name() const override { return "Transaction"; }
  std::mutex mutex;
  std::vector<ValueChange> changes;  // under the mutex
  bool ended = false;                // committed or rolled back
};

}  // namespace reg
