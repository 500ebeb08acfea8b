// The Routing dialog's vocabulary as data: where each output's selector
// stands, the sources in list order with the routing code each writes, and
// the rules between list items and codes. One set of tables per panel
// (NovaRouting() for the Vireo Nova's ten outputs); the rules serve every
// panel's tables alike.
#pragma once

#include <string>

namespace face {

struct RoutingRow {
  int faceX, faceY;  // the selector's face in the dialog
  int listX, listY;  // its drop list
};

struct RoutingSource {
  const char* name;
  int code;       // the routing code written for this item
  bool evenNext;  // the even outputs (2, 4, ...) write code + 1
};

struct RoutingTables {
  int firstId;  // the routing control of output 1; output n is firstId + n - 1
  const RoutingRow* rows; int rowCount;
  const RoutingSource* sources; int sourceCount;
  int silenceItem;  // what a code that stands for no item shows
  int nameSlot;     // characters of each name's slot in the list text
};

const RoutingTables& NovaRouting();

// The code that item writes on output (0-based); -1 for an item or output
// outside the tables.
int RoutingCodeOfItem(const RoutingTables& t, int output, int item);
// The item a code read back stands for; the silence item for any code that
// stands for none.
int RoutingItemOfCode(const RoutingTables& t, int code);
// The names as the list widget reads them: one slot per item, each name
// padded with blanks and closed by two tabs, the last padded to two less.
std::string RoutingNames(const RoutingTables& t);

}  // namespace face
