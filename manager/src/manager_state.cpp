#include "manager.h"

#include "quenthk.h"

ManagerState& Manager() {
  static ManagerState state;
  return state;
}

bool ClientCard::Get(int control, int* value) {
  int v = 0;
  if (kx_get_control(Manager().connection, Manager().currentCard, control, &v) != 1) return false;
  *value = v;
  return true;
}

void ClientCard::Set(int control, int value) {
  kx_set_control(Manager().connection, Manager().currentCard, control, value);
}

int AppProfile::GetInt(const std::string& section, const std::string& entry, int fallback) {
  return static_cast<int>(AfxGetApp()->GetProfileInt(section.c_str(), entry.c_str(), fallback));
}

void AppProfile::WriteInt(const std::string& section, const std::string& entry, int value) {
  AfxGetApp()->WriteProfileInt(section.c_str(), entry.c_str(), value);
}

ClientCard& Card() {
  static ClientCard card;
  return card;
}

CardSettings& Settings() {
  static AppProfile profile;
  static CardSettings settings(Card(), profile);
  return settings;
}

void SetDiagnosticsStatistics(int card, bool on) {
  kx_set_control(Manager().connection, card, 0x6201, on ? 1 : 0);
  if (on)
    Manager().diagnosticCards.insert(card);
  else
    Manager().diagnosticCards.erase(card);
}

void ClearDiagnosticsStatistics() {
  std::set<int> cards = Manager().diagnosticCards;
  cards.insert(Manager().currentCard);
  for (int card : cards) kx_set_control(Manager().connection, card, 0x6201, 0);
  Manager().diagnosticCards.clear();
}

float (&HeldPeaks())[4][10] {
  static float peaks[4][10];
  return peaks;
}

void ResetHeldPeaks() {
  for (auto& card : HeldPeaks())
    for (float& p : card) p = meter_law::kNoPeak;
}

meter_law::CableWarning& CableWarningCount() {
  static meter_law::CableWarning count;
  return count;
}

CString LoadText(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}
