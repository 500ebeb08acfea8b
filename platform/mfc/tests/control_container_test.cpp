// The control container: a dialog template hosts controls by class id with
// their initial properties, wrapper classes bound by DDX_Control reach them
// by dispatch id, and their events reach the event sink map.
#include <string>
#include <vector>

#include "afxdisp.h"
#include "fixture.h"

namespace {

using mfc_test::LibraryTest;

// Wrappers of the shape a page's code uses.
class CTestDial : public CWnd {
 public:
  // The type code has to match the variable behind the pointer, here VT_I2 for a short.
  short GetValue() const {
    short v = 0;
    GetProperty(AX_DIAL_VALUE, VT_I2, &v);
    return v;
  }
  void SetPanValue(short v) { SetProperty(AX_DIAL_PAN_VALUE, VT_I2, v); }
  void SetColor(long c) { SetProperty(AX_DIAL_COLOR, VT_I4, c); }
  long GetColor() const {
    long c = 0;
    GetProperty(AX_DIAL_COLOR, VT_I4, &c);
    return c;
  }
};

class CTestText : public CWnd {
 public:
  CString GetCaption() const {
    CString s;
    GetProperty(DISPID_CAPTION, VT_BSTR, &s);
    return s;
  }
  void SetCaption(LPCSTR s) { SetProperty(DISPID_CAPTION, VT_BSTR, s); }
};

class CHostingDlg : public CDialog {
 public:
  CHostingDlg() : CDialog(110) {}
  CTestDial m_master, m_pan;
  CTestText m_text;
  CWnd m_bar;
  std::vector<std::string> heard;

  // Binds each member to the control the template made under that id. The last one is a plain
  // CWnd, so the tests name its dispatch ids directly.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, 1131, m_master);
    DDX_Control(pDX, 2051, m_pan);
    DDX_Control(pDX, 1138, m_text);
    DDX_Control(pDX, 2060, m_bar);
  }

 protected:
  // Shares control and event id with OnMasterChange but declares a long. If it were ever called,
  // its entry would spoil the expected list.
  void OnMasterAsLong(long) { heard.push_back("wrong arguments"); }
  void OnMasterChange(short* value) { heard.push_back("master " + std::to_string(*value)); }
  // Writes a property back to the control while its event is still being handled: white for 50,
  // red for other values.
  void OnPanChange(short* value) {
    heard.push_back("pan " + std::to_string(*value));
    m_pan.SetColor(*value == 50 ? 0xFFFFFF : 0x0000FF);
  }
  BOOL OnAnyDblClick(UINT id) {
    heard.push_back("double click " + std::to_string(id));
    return TRUE;
  }
  // Setting the value raises the change event inside this handler, so "pan double click" is
  // recorded before "pan 50".
  void OnPanDblClick() {
    heard.push_back("pan double click");
    m_pan.SetPanValue(50);
  }
  DECLARE_EVENTSINK_MAP()
};

BEGIN_EVENTSINK_MAP(CHostingDlg, CDialog)
  ON_EVENT(CHostingDlg, 1131, 1, OnMasterAsLong, VTS_I4)
  ON_EVENT(CHostingDlg, 1131, 1, OnMasterChange, VTS_PI2)
  ON_EVENT(CHostingDlg, 2051, 1, OnPanChange, VTS_PI2)
  ON_EVENT(CHostingDlg, 2051, DISPID_DBLCLICK, OnPanDblClick, VTS_NONE)
  ON_EVENT_RANGE(CHostingDlg, 1131, 2051, DISPID_DBLCLICK, OnAnyDblClick, VTS_NONE)
END_EVENTSINK_MAP()

class ControlContainer : public LibraryTest {
 protected:
  // The container is enabled before the dialog is created, because creation is when the template's
  // controls are hosted.
  void SetUp() override {
    LibraryTest::SetUp();
    AfxEnableControlContainer();
    ASSERT_TRUE(dlg.Create(110));
  }
  void TearDown() override {
    dlg.DestroyWindow();
    LibraryTest::TearDown();
  }
  CHostingDlg dlg;
};

TEST_F(ControlContainer, WrappersReachTheTemplatesControlsByDispatchId) {
  // These first values are the initial properties stored with the template; nothing has been
  // written yet.
  EXPECT_EQ(dlg.m_master.GetValue(), 239);
  EXPECT_EQ(dlg.m_pan.GetValue(), 50);
  EXPECT_EQ(dlg.m_pan.GetColor(), 0xFFFFFF);
  EXPECT_EQ(dlg.m_text.GetCaption(), "-INF");
  dlg.m_text.SetCaption("-12.5");
  EXPECT_EQ(dlg.m_text.GetCaption(), "-12.5");
  short max = 0;
  dlg.m_bar.GetProperty(AX_INDICATOR_MAX, VT_I2, &max);
  EXPECT_EQ(max, 100);
  // VT_EMPTY with a null result asks for no return value, and VTS_I2 describes the one argument,
  // 39.
  dlg.m_bar.InvokeHelper(AX_INDICATOR_VALUE, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr,
                         reinterpret_cast<const BYTE*>(VTS_I2), 39);
  short value = 0;
  dlg.m_bar.InvokeHelper(AX_INDICATOR_VALUE, DISPATCH_PROPERTYGET, VT_I2, &value, nullptr);
  EXPECT_EQ(value, 39);
  EXPECT_TRUE(dlg.heard.empty()) << "reading and writing the other controls raised nothing";

  // What the control lacks is an exception, not a silent success.
  for (auto act : {+[](CHostingDlg& d) { d.m_bar.SetProperty(99, VT_I2, 1); },
                   +[](CHostingDlg& d) { d.m_text.InvokeHelper(5, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr); },
                   +[](CHostingDlg& d) { d.GetDlgItem(1131)->SetProperty(AX_DIAL_VALUE, VT_BSTR, "many"); }}) {
    // Each act is a plain function pointer; the unary plus gives the three lambdas one common type
    // to loop over. They try an unknown property, an unknown method and text that is no number.
    bool thrown = false;
    try {
      act(dlg);
    } catch (COleDispatchException* e) {
      thrown = true;
      // The exception is caught by pointer and has to be released by its handler.
      e->Delete();
    }
    EXPECT_TRUE(thrown);
  }
}

TEST_F(ControlContainer, EventsReachTheHandlerOfTheirControlAndArguments) {
  dlg.m_master.SetProperty(AX_DIAL_VALUE, VT_I2, 200);
  // Writing the same value again raises no event, so "master 200" appears once in the list.
  dlg.m_master.SetProperty(AX_DIAL_VALUE, VT_I2, 200);
  dlg.m_pan.SetPanValue(20);
  EXPECT_EQ(dlg.m_pan.GetColor(), 0x0000FF);
  // Takes the pan dial from 20 back to 50. Its own map entry answers, not the range entry that
  // also covers 2051.
  dlg.m_pan.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
  EXPECT_EQ(dlg.m_pan.GetValue(), 50);
  EXPECT_EQ(dlg.m_pan.GetColor(), 0xFFFFFF);
  // The master dial has no double click entry of its own, so the range handler gets it along with
  // the id 1131.
  dlg.m_master.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
  EXPECT_EQ(dlg.heard,
            (std::vector<std::string>{"master 200", "pan 20", "pan double click", "pan 50", "double click 1131"}));
}

}  // namespace
