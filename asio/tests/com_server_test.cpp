// The driver library as an in-process COM server: its class factory, the
// aggregation rule, the object count behind DllCanUnloadNow, and a driver
// object that answers nothing but its name and version before init.
#include <objbase.h>

#include <gtest/gtest.h>

#include "asio_driver.h"

// Drives the library through its two exported functions, with no registration involved. The tests
// take a class factory, create driver objects from it, and watch reference counts and
// DllCanUnloadNow to see what keeps the library loaded. Objects and server locks do; a factory
// does not.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out);
extern "C" HRESULT DllCanUnloadNow();

namespace {

using quenasio::CLSID_QuenAsio;

// Hands the caller a reference to release. A failed expectation here does not stop the test, so
// callers check for null themselves.
IClassFactory* factory() {
  IClassFactory* f = nullptr;
  EXPECT_EQ(DllGetClassObject(CLSID_QuenAsio, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
  return f;
}

TEST(ComServer, GivesAFactoryOnlyForItsClassAndTheFactoryInterfaces) {
  // Starts non-null so that the refused call can be seen to clear it.
  void* out = reinterpret_cast<void*>(1);
  const CLSID other = {0x29D21F68, 0x2220, 0x11D2, {0xBD, 0x45, 0x00, 0x40, 0x33, 0xB0, 0x11, 0x73}};
  EXPECT_EQ(DllGetClassObject(other, IID_IClassFactory, &out), static_cast<HRESULT>(0x80040111));
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(DllGetClassObject(CLSID_QuenAsio, CLSID_QuenAsio, &out), E_NOINTERFACE) << "IASIO is not a factory";
  EXPECT_EQ(DllGetClassObject(CLSID_QuenAsio, IID_IClassFactory, nullptr), E_POINTER);

  IUnknown* unknown = nullptr;
  ASSERT_EQ(DllGetClassObject(CLSID_QuenAsio, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  IClassFactory* f = nullptr;
  EXPECT_EQ(unknown->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
  EXPECT_EQ(unknown->QueryInterface(CLSID_QuenAsio, &out), E_NOINTERFACE);
  f->Release();
  unknown->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK) << "a factory alone keeps nothing";
}

TEST(ComServer, CreatesTheDriverAndCanUnloadAfterTheLastRelease) {
  IClassFactory* f = factory();
  ASSERT_NE(f, nullptr);
  IASIO* driver = nullptr;
  ASSERT_EQ(f->CreateInstance(nullptr, CLSID_QuenAsio, reinterpret_cast<void**>(&driver)), S_OK);
  // The driver has to survive without its factory, so from here the object alone holds the
  // library.
  f->Release();
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "a live object";

  IUnknown* unknown = nullptr;
  ASSERT_EQ(driver->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // The 1 left is the reference behind `driver`: without an outer object, both interfaces share
  // one count.
  EXPECT_EQ(unknown->Release(), 1u);
  void* none = nullptr;
  EXPECT_EQ(driver->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);

  // Before init only the name, version and error text answer.
  EXPECT_EQ(driver->getDriverVersion(), 600);
  int32_t in = -1, out = -1;
  EXPECT_EQ(driver->getChannels(&in, &out), ASE_NotPresent);
  EXPECT_EQ(driver->start(), ASE_NotPresent);
  EXPECT_EQ(driver->outputReady(), ASE_NotPresent);
  EXPECT_EQ(driver->future(kAsioSetInputMonitor, nullptr), ASE_NotPresent);
  ASIOSamples position;
  ASIOTimeStamp stamp;
  EXPECT_EQ(driver->getSamplePosition(&position, &stamp), ASE_NotPresent);

  EXPECT_EQ(driver->Release(), 0u);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(ComServer, AggregatesOnlyThroughItsInnerUnknownAndCountsServerLocks) {
  IClassFactory* f = factory();
  ASSERT_NE(f, nullptr);
  // A controlling object on the stack: its count starts at 1 for the test itself, and reaching 0
  // would delete nothing.
  struct Outer final : IUnknown {
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    ULONG refs = 1;
  } outer;
  void* out = reinterpret_cast<void*>(1);
  // Under aggregation the first interface asked for has to be IUnknown, so asking for the driver
  // interface fails and clears `out`.
  EXPECT_EQ(f->CreateInstance(&outer, CLSID_QuenAsio, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(f->CreateInstance(nullptr, CLSID_QuenAsio, nullptr), E_POINTER);

  IUnknown* inner = nullptr;
  ASSERT_EQ(f->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
  IASIO* driver = nullptr;
  ASSERT_EQ(inner->QueryInterface(CLSID_QuenAsio, reinterpret_cast<void**>(&driver)), S_OK);
  // Starting from 1, only the query added a reference, so creating the aggregate took none on the
  // outer object.
  EXPECT_EQ(outer.refs, 2u) << "the interface's reference is the outer object's";
  driver->AddRef();
  EXPECT_EQ(outer.refs, 3u);
  driver->Release();
  driver->Release();
  EXPECT_EQ(outer.refs, 1u);
  // This ends the driver object, so the interface references had to be given back first.
  EXPECT_EQ(inner->Release(), 0u) << "the inner unknown counts on its own";

  // With no driver object alive, the lock by itself must hold the library.
  EXPECT_EQ(f->LockServer(TRUE), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "locked";
  EXPECT_EQ(f->LockServer(FALSE), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  f->Release();
}

}  // namespace
