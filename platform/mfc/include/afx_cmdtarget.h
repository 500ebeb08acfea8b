// Message maps, command targets and command user-interface updates.
//
// A message map is a table of entries that each name a message (or a command
// or notification with its id range) and the handler to call. Each class
// with DECLARE_MESSAGE_MAP has one, chained to its base class's table. The
// handler is reached through a small function, made for each entry by the
// ON_ macros, that unpacks the message parameters into the handler's own
// argument list; a handler with the wrong signature does not compile.
#pragma once

#include "afx.h"
#include "afx_win32.h"
#include "hosted_controls.h"

class CCmdTarget;
class CCmdUI;
class CMenu;
class CWnd;

// What a handler's unpacking function receives.
struct AFX_CALL {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  void* pExtra;  // CCmdUI* for update handlers, AFX_NOTIFY* for notifications
  UINT nID;      // commands and notifications: the id they came with
};

typedef LRESULT (*AFX_PMSG)(CCmdTarget* pTarget, const AFX_CALL& call);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // window message; WM_COMMAND or WM_NOTIFY for the id-keyed entries
  UINT nCode;     // control notification code, CN_COMMAND or CN_UPDATE_COMMAND_UI
  UINT nID;       // first id of the range
  UINT nLastID;   // last id of the range
  AFX_PMSG pfn;   // null ends the table
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// The handler found for a command, without calling it.
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  AFX_PMSG pmf;
};

// WM_NOTIFY as it travels through OnCmdMsg.
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

#define DECLARE_MESSAGE_MAP()                          \
 protected:                                            \
  static const AFX_MSGMAP* PASCAL GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                   \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                      \
    typedef theClass ThisClass;                                                 \
    typedef baseClass TheBaseClass;                                             \
    (void)sizeof(ThisClass*);                                                   \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                      \
  {0, 0, 0, 0, nullptr}};                                                      \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                          \
  }

// An event sink map (afxdisp.h's BEGIN_EVENTSINK_MAP): which handler takes
// which event of which hosted control. vtsParams lists the arguments the
// handler takes (VTS_ strings); an event whose arguments differ does not
// reach it.
typedef BOOL (*AFX_PEVENT)(CCmdTarget* pTarget, UINT idCtrl, const AXEVENT& event);

struct AFX_EVENTSINKMAP_ENTRY {
  UINT nCtlID;       // 0 ends the table
  UINT nCtlIDLast;   // the last id of the range the entry takes
  DISPID dispid;
  const char* vtsParams;
  AFX_PEVENT pfn;
};

struct AFX_EVENTSINKMAP {
  const AFX_EVENTSINKMAP* (*pfnGetBaseMap)();
  const AFX_EVENTSINKMAP_ENTRY* lpEntries;
};

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;
  ~CCmdTarget() override = default;

  // Looks the command or notification up in this object's message map and
  // calls its handler. nCode is CN_COMMAND, a control notification code,
  // CN_UPDATE_COMMAND_UI (pExtra is the CCmdUI) or MAKELONG(code, WM_NOTIFY)
  // (pExtra is an AFX_NOTIFY). With pHandlerInfo it only tells whether a
  // handler exists. Derived targets route on to further objects.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  // The first message-map entry for the window message, searched from this
  // class up through its bases; null when there is none.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage) const;

  // Calls the event sink map's handler of a hosted control's event; FALSE
  // when there is none (or it takes other arguments).
  BOOL OnEvent(UINT idCtrl, const AXEVENT& event);

 protected:
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  static const AFX_EVENTSINKMAP* PASCAL GetThisEventSinkMap();
  virtual const AFX_EVENTSINKMAP* GetEventSinkMap() const;
};

// The state of a menu item (or another user-interface object) being brought
// up to date; ON_UPDATE_COMMAND_UI handlers receive it.
class CCmdUI {
 public:
  CCmdUI() = default;
  virtual ~CCmdUI() = default;

  UINT m_nID = 0;
  UINT m_nIndex = 0;
  CMenu* m_pMenu = nullptr;     // the menu whose item this is, or null
  CMenu* m_pSubMenu = nullptr;  // the popup that the item opens, or null
  CMenu* m_pParentMenu = nullptr;
  CWnd* m_pOther = nullptr;     // a window standing for the command, or null
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;
  UINT m_nIndexMax = 0;

  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);  // 0 unchecked, 1 checked
  virtual void SetRadio(BOOL bOn = TRUE);
  virtual void SetText(LPCSTR lpszText);
  // The update handler passes the item on to the next target of the route.
  void ContinueRouting() { m_bContinueRouting = TRUE; }

  // Routes the update through pTarget. With bDisableIfNoHndler an item whose
  // update handler did not enable it is enabled exactly when some target has
  // a command handler for it. TRUE when an update handler ran.
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

// Tells whether a command is enabled without touching any menu.
class CTestCmdUI : public CCmdUI {
 public:
  BOOL m_bEnabled = TRUE;
  void Enable(BOOL bOn = TRUE) override {
    m_bEnabled = bOn;
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int) override {}
  void SetRadio(BOOL) override {}
  void SetText(LPCSTR) override {}
};
