// The "ASIO and DirectX" page of the Advanced dialog: the settings the audio
// drivers read from the card's controls (channel limits, ASIO buffer size,
// sample size, turbo mode, clock-source policy, master card, DirectSound
// buffer size) and the ASIO latency they give. The page writes with the main
// view's client id and follows changes through its own connection.
#pragma once

#include <string>

#include "panel_page.h"

// The page's template, control ids and behaviour (the Nova and QuenSola panels' by default).
struct AsioDxIds {
  UINT templateId = 191;
  UINT inputLimit = 1240, inputSpin = 1236, inputEdit = 1234, inputLabel = 1241;
  UINT outputLimit = 1164, outputSpin = 1238, outputEdit = 1237, outputLabel = 1244;
  UINT masterCard = 1159;
  UINT bufferTrack = 1230, bufferText = 1232;
  UINT turbo = 1163;
  UINT sampleSize = 1160;
  UINT refuse = 1165;
  UINT latency = 1239;
  UINT dsTrack = 1242, dsText = 1243;
  // Where the panels' pages behave differently: the rate measured last is
  // forgotten when the page opens (its first tick then shows the latency
  // again); the format a moved slider's value is shown with; whether moving
  // the ASIO buffer slider recomputes the latency; whether a notification of
  // another card re-reads the page too (its controls are card-wide).
  bool freshRate = false;
  const char* movedFormat = "%1d";
  bool latencyFollowsBuffer = false;
  bool anyCard = false;
};

// The page's notification message.
inline constexpr UINT WM_ASIO_DX_CHANGED = 0x7406;

class CAsioDxPage : public CPanelPage {
 public:
  CAsioDxPage(const AsioDxIds& ids, PanelSession& session);
  ~CAsioDxPage() override;

  // Stereo pairs an ASIO program may use over all cards of these types.
  static int MaxPairsOfType(int type);
  // "1:" to "4:" and the card type's model name.
  static std::string MasterCardEntry(int index, int type);
  // "%d milliseconds" of the latency, or "" when the rate is 0.
  static std::string LatencyText(int buffer, bool turbo, int rateTenthsHz);
  // A trackbar's thumb position rounded to its step of 64 and kept at most `max`.
  static int SnapToStep(int position, int max);
  // The measured rate last read by the timer, kept from one opening to the next.
  static int& LastMeasuredRate();

  void Refresh() override;  // RefreshFromCard
  void RefreshFromCard();
  void UpdateLatency();
  int MaxPairs() const { return m_maxPairs; }

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg LRESULT OnControlChanged(WPARAM card, LPARAM id);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  void ShowNumber(UINT id, const char* format, int value);
  void EnableLimit(bool input);

  const AsioDxIds& m_ids;
  int m_maxPairs = 0;
  bool m_inputLimit = false, m_outputLimit = false, m_turbo = false, m_refuse = false;
  int m_inputs = 0, m_outputs = 0;
  int m_buffer = 2048, m_dsBuffer = 64;
};
