// The driver class kit: what a kit driver's classes derive from or hold.
#pragma once

#include "dma.h"
#include "driver.h"
#include "lower_device.h"
#include "memory_range.h"
#include "pnp_device.h"
#include "registry_key.h"
#include "serial_queue.h"
#include "trace.h"
