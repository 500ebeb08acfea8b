// Resource ids of the Nova panel: the shared face bitmaps and its own.
#pragma once

#include "face_ids.h"

#define IDD_NOVA_FORM 101

#define IDB_SKIN_SILVER 139
#define IDB_KEY10_PRESSED 168
#define IDB_BALL 164
#define IDB_BALL_MASK 165
#define IDB_NEEDLE_MASK 140
#define IDB_PHANTOM_ON 135
