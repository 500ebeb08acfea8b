// Resource ids of the QuenSola panel: the shared face bitmaps and its own.
#pragma once

#include "face_ids.h"

#define IDD_QUENSOLA_FORM 101

#define IDB_SKIN_SILVER 140
#define IDB_NEEDLE_MASK 139
