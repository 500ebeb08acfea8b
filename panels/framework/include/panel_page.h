// What a panel's main view lends the dialogs and pages of the framework, and
// the base of every page that reads and writes the card through it.
#pragma once

#include <string>

#include "afxwin.h"

// The main view's side: its client id and current card, the cards it found
// and the meter values of its last tick. Each panel's view implements it.
class PanelSession {
 public:
  virtual ~PanelSession() = default;
  virtual int Client() const = 0;  // the main view's client id
  virtual int Card() const = 0;    // the card the panel shows
  virtual int CardCount() const = 0;
  virtual int CardType(int index) const = 0;  // the type of a card the view found
  // The 32-bit peak value of meter node `node` as the view's last tick read
  // it; false when the view has no such node.
  virtual bool MeterValue(int node, int* value) const = 0;
};

// Control 0x2C01: the card a connection's notifications are about.
inline constexpr int kCurrentCardControl = 0x2C01;

// A page of the Advanced dialog: a child dialog made from its template that
// reads and writes the card with the main view's client id and current card.
// A page that opens its own connection (OpenConnection) points it at the
// panel's card when it opens and again on every card switch (CardChanged),
// so that it hears of changes on any card.
class CPanelPage : public CDialog {
 public:
  CPanelPage(UINT templateId, PanelSession& session);
  ~CPanelPage() override;

  UINT TemplateId() const { return m_templateId; }
  PanelSession& Session() const { return m_session; }
  // Creates the window as a child of the dialog `parent` with its top-left
  // corner at `at`, in the parent's dialog units.
  BOOL CreatePage(CWnd* parent, POINT at);

  // The panel's card has changed: the own connection follows, then Refresh.
  virtual void CardChanged();
  // Shows the card's values again; pages that show any override it.
  virtual void Refresh() {}

  // The page's own connection (0 when it has none).
  int OwnClient() const { return m_ownClient; }

 protected:
  bool Get(int id, int* value) const;
  bool Set(int id, int value) const;
  // kx_open for this window and `message`, then 0x2C01 := the panel's card
  // for that connection. The connection closes with the page.
  int OpenConnection(UINT message);
  // The panel font (Panel().panelFont, when the view has made it) on every control of the page.
  void ApplyPanelFont();
  // A single-line list box shows `text`: its line removed, the text inserted at 0.
  void ShowLine(UINT listId, const std::string& text);
  // Enter is kept from the dialog's keys: it moves the focus to the page, so
  // it neither closes the Advanced dialog nor presses a button. True when
  // `msg` was Enter (for PreTranslateMessage).
  bool KeepEnter(const MSG* msg);

  void DoDataExchange(CDataExchange*) override {}
  void OnOK() override {}
  void OnCancel() override {}

 private:
  UINT m_templateId;
  PanelSession& m_session;
  int m_ownClient = 0;
};

// Sets the panel font on every child control of `window` (nothing without a font).
void ApplyPanelFont(CWnd* window);
