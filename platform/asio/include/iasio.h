// The ASIO driver interface: what an audio host and an ASIO driver exchange.
// A host creates the driver as an in-process COM object whose interface id is
// its class id, and talks to it through IASIO; the driver calls the host back
// through ASIOCallbacks, from its own thread, at every buffer switch.
//
// The interface's "long" is a 32-bit word on the system it was made for; here
// every such field is int32_t, so a 64-bit value is still two 32-bit halves
// (ASIOSamples, ASIOTimeStamp) and the structures keep their sizes.
#pragma once

#include <unknwn.h>

#include <cstdint>

typedef int32_t ASIOBool;  // ASIOFalse 0, ASIOTrue 1
enum : ASIOBool { ASIOFalse = 0, ASIOTrue = 1 };

typedef int32_t ASIOError;
enum : ASIOError {
  ASE_OK = 0,
  ASE_SUCCESS = 0x3F4847A0,  // the answer of a future() selector that is carried out
  ASE_NotPresent = -1000,
  ASE_HWMalfunction = -999,
  ASE_InvalidParameter = -998,
  ASE_InvalidMode = -997,
  ASE_SPNotAdvancing = -996,
  ASE_NoClock = -995,
  ASE_NoMemory = -994,
};

typedef double ASIOSampleRate;

// A 64-bit count in two 32-bit halves: samples, or nanoseconds of system time.
struct ASIOSamples {
  uint32_t hi;
  uint32_t lo;
};
typedef ASIOSamples ASIOTimeStamp;

inline int64_t asio_to_int64(const ASIOSamples& s) {
  return static_cast<int64_t>(static_cast<uint64_t>(s.hi) << 32 | s.lo);
}
inline ASIOSamples asio_from_int64(int64_t v) {
  const auto u = static_cast<uint64_t>(v);
  return ASIOSamples{static_cast<uint32_t>(u >> 32), static_cast<uint32_t>(u)};
}

// How the samples of one channel's buffer are stored.
typedef int32_t ASIOSampleType;
enum : ASIOSampleType {
  ASIOSTInt16MSB = 0,
  ASIOSTInt24MSB = 1,
  ASIOSTInt32MSB = 2,
  ASIOSTFloat32MSB = 3,
  ASIOSTFloat64MSB = 4,
  ASIOSTInt16LSB = 16,
  ASIOSTInt24LSB = 17,
  ASIOSTInt32LSB = 18,
  ASIOSTFloat32LSB = 19,
  ASIOSTFloat64LSB = 20,
};

struct ASIOClockSource {
  int32_t index;              // as setClockSource takes it
  int32_t associatedChannel;  // -1 when none
  int32_t associatedGroup;    // -1 when none
  ASIOBool isCurrentSource;
  char name[32];
};

struct ASIOChannelInfo {
  int32_t channel;  // set by the host
  ASIOBool isInput; // set by the host
  ASIOBool isActive;
  int32_t channelGroup;
  ASIOSampleType type;
  char name[32];
};

struct ASIOBufferInfo {
  ASIOBool isInput;   // set by the host
  int32_t channelNum; // set by the host
  void* buffers[2];   // the two halves, set by the driver
};

// Time information handed to bufferSwitchTimeInfo.
struct AsioTimeInfo {
  double speed;
  ASIOTimeStamp systemTime;  // nanoseconds
  ASIOSamples samplePosition;
  ASIOSampleRate sampleRate;
  uint32_t flags;  // AsioTimeInfoFlags
  char reserved[12];
};
enum AsioTimeInfoFlags : uint32_t {
  kSystemTimeValid = 1,
  kSamplePositionValid = 2,
  kSampleRateValid = 4,
  kSpeedValid = 8,
  kSampleRateChanged = 16,
  kClockSourceChanged = 32,
};

struct ASIOTimeCode {
  double speed;
  ASIOSamples timeCodeSamples;
  uint32_t flags;  // ASIOTimeCodeFlags
  char future[64];
};
enum ASIOTimeCodeFlags : uint32_t {
  kTcValid = 1,
  kTcRunning = 2,
  kTcReverse = 4,
  kTcOnspeed = 8,
  kTcStill = 16,
  kTcSpeedValid = 256,
};

struct ASIOTime {
  int32_t reserved[4];
  AsioTimeInfo timeInfo;
  ASIOTimeCode timeCode;
};

// The host's functions, called by the driver.
struct ASIOCallbacks {
  void (*bufferSwitch)(int32_t doubleBufferIndex, ASIOBool directProcess);
  void (*sampleRateDidChange)(ASIOSampleRate sRate);
  int32_t (*asioMessage)(int32_t selector, int32_t value, void* message, double* opt);
  ASIOTime* (*bufferSwitchTimeInfo)(ASIOTime* params, int32_t doubleBufferIndex, ASIOBool directProcess);
};

// Selectors of asioMessage, the driver's questions and requests to the host.
enum : int32_t {
  kAsioSelectorSupported = 1,
  kAsioEngineVersion = 2,
  kAsioResetRequest = 3,  // the host must stop, dispose, release and re-create the driver
  kAsioBufferSizeChange = 4,
  kAsioResyncRequest = 5,
  kAsioLatenciesChanged = 6,
  kAsioSupportsTimeInfo = 7,
  kAsioSupportsTimeCode = 8,
  kAsioMMCCommand = 9,
  kAsioSupportsInputMonitor = 10,
  kAsioSupportsInputGain = 11,
  kAsioSupportsInputMeter = 12,
  kAsioSupportsOutputGain = 13,
  kAsioSupportsOutputMeter = 14,
  kAsioOverload = 15,
};

// Selectors of IASIO::future.
enum : int32_t {
  kAsioEnableTimeCodeRead = 1,
  kAsioDisableTimeCodeRead = 2,
  kAsioSetInputMonitor = 3,  // parameter: ASIOInputMonitor*
  kAsioTransport = 4,
  kAsioSetInputGain = 5,
  kAsioGetInputMeter = 6,
  kAsioSetOutputGain = 7,
  kAsioGetOutputMeter = 8,
  kAsioCanInputMonitor = 9,
  kAsioCanTimeInfo = 10,
  kAsioCanTimeCode = 11,
  kAsioCanTransport = 12,
  kAsioCanInputGain = 13,
  kAsioCanInputMeter = 14,
  kAsioCanOutputGain = 15,
  kAsioCanOutputMeter = 16,
};

struct ASIOInputMonitor {
  int32_t input;   // -1: all
  int32_t output;
  int32_t gain;    // 0 to 0x7FFFFFFF
  ASIOBool state;
  int32_t pan;     // 0 left to 0x7FFFFFFF right
};

// The driver object's interface, its slots in order after IUnknown's.
struct IASIO : IUnknown {
  virtual ASIOBool init(void* sysHandle) = 0;
  virtual void getDriverName(char* name) = 0;  // at most 32 bytes
  virtual int32_t getDriverVersion() = 0;
  virtual void getErrorMessage(char* string) = 0;  // at most 124 bytes
  virtual ASIOError start() = 0;
  virtual ASIOError stop() = 0;
  virtual ASIOError getChannels(int32_t* numInputChannels, int32_t* numOutputChannels) = 0;
  virtual ASIOError getLatencies(int32_t* inputLatency, int32_t* outputLatency) = 0;
  virtual ASIOError getBufferSize(int32_t* minSize, int32_t* maxSize, int32_t* preferredSize,
                                  int32_t* granularity) = 0;
  virtual ASIOError canSampleRate(ASIOSampleRate sampleRate) = 0;
  virtual ASIOError getSampleRate(ASIOSampleRate* sampleRate) = 0;
  virtual ASIOError setSampleRate(ASIOSampleRate sampleRate) = 0;
  virtual ASIOError getClockSources(ASIOClockSource* clocks, int32_t* numSources) = 0;
  virtual ASIOError setClockSource(int32_t reference) = 0;
  virtual ASIOError getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp) = 0;
  virtual ASIOError getChannelInfo(ASIOChannelInfo* info) = 0;
  virtual ASIOError createBuffers(ASIOBufferInfo* bufferInfos, int32_t numChannels, int32_t bufferSize,
                                  ASIOCallbacks* callbacks) = 0;
  virtual ASIOError disposeBuffers() = 0;
  virtual ASIOError controlPanel() = 0;
  virtual ASIOError future(int32_t selector, void* opt) = 0;
  virtual ASIOError outputReady() = 0;

 protected:
  ~IASIO() = default;
};

// The sizes the interface's users rely on.
static_assert(sizeof(ASIOClockSource) == 48);
static_assert(sizeof(ASIOChannelInfo) == 52);
static_assert(sizeof(AsioTimeInfo) == 48);
static_assert(sizeof(ASIOTimeCode) == 88);
static_assert(sizeof(ASIOTime) == 152);
