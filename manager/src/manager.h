// The card manager's application-wide state and the calls every part of the
// program shares: the cards it serves, the connection to the service, the
// settings snapshot of the current card, and the meters' shared store.
#pragma once

#include <afxwin.h>

#include <set>
#include <string>

#include "card_settings.h"
#include "meter_law.h"

class CDesk12PropSheet;

// The notification message the service posts to the sheet.
inline constexpr UINT WM_CARD_NOTIFY = 0x7406;

inline constexpr int kMaxManagedEntries = 4;

struct ManagedEntry {
  int card = 0;     // the card's index
  int type = 0;     // its card type code
  int subType = 0;  // its sub-type flag
};

struct ManagerState {
  int connection = 0;
  int cardCount = 0;
  ManagedEntry entries[kMaxManagedEntries];
  int selectedEntry = 0;
  int currentCard = 0;
  HWND notifyWindow = nullptr;
  int quit = 0;
  bool diagnostics = false;
  std::string cardSection;
  CDesk12PropSheet* sheet = nullptr;
  // Cards this run set to diagnostics statistics (0x6201 := 1).
  std::set<int> diagnosticCards;
};

ManagerState& Manager();

// The current card through the manager's connection.
class ClientCard : public CardLink {
 public:
  bool Get(int control, int* value) override;
  void Set(int control, int value) override;
};

// The application's registry profile.
class AppProfile : public ProfileStore {
 public:
  int GetInt(const std::string& section, const std::string& entry, int fallback) override;
  void WriteInt(const std::string& section, const std::string& entry, int value) override;
};

// The settings snapshot of the current card.
CardSettings& Settings();
ClientCard& Card();

// Sets diagnostics statistics (0x6201) of a card, remembering the cards set on.
void SetDiagnosticsStatistics(int card, bool on);
// Every card this run set on, and the current card, back to 0.
void ClearDiagnosticsStatistics();

// The held peaks of the meters, in dB, per card: master left, master right, inputs 1 to 8.
float (&HeldPeaks())[4][10];
void ResetHeldPeaks();
meter_law::CableWarning& CableWarningCount();

// A string of the program's string table.
CString LoadText(UINT id);
