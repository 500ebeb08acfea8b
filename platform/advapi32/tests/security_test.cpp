#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

namespace {

TEST(SecurityDescriptor, InitialisesAndTakesADacl) {
  SECURITY_DESCRIPTOR sd;
  // Filled with junk, so the zero fields below must come from the call.
  std::memset(&sd, 0xAB, sizeof sd);
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  EXPECT_EQ(sd.Revision, SECURITY_DESCRIPTOR_REVISION);
  EXPECT_EQ(sd.Dacl, nullptr);
  EXPECT_EQ(sd.Control, 0);

  ACL acl{};
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, &acl, FALSE));
  EXPECT_EQ(sd.Dacl, &acl);
  EXPECT_NE(sd.Control & 0x0004, 0);  // DACL present
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, FALSE, &acl, FALSE));
  EXPECT_EQ(sd.Dacl, nullptr);
  EXPECT_EQ(sd.Control & 0x0004, 0);

  EXPECT_FALSE(InitializeSecurityDescriptor(&sd, 2));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_REVISION));
  sd.Revision = 0;
  EXPECT_FALSE(SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE));
  EXPECT_FALSE(InitializeSecurityDescriptor(nullptr, SECURITY_DESCRIPTOR_REVISION));
}

}  // namespace

namespace {

// A DACL built with the Windows calls, in a buffer of its own.
class Dacl {
 public:
  Dacl() { EXPECT_TRUE(InitializeAcl(acl(), sizeof buffer_, ACL_REVISION)); }
  Dacl& allow(DWORD rid, DWORD mask) { return add(rid, mask, true); }
  Dacl& deny(DWORD rid, DWORD mask) { return add(rid, mask, false); }
  // Everyone (rid ~0u) or an NT authority SID of one sub-authority.
  Dacl& add(DWORD rid, DWORD mask, bool allowed) {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY, nt = SECURITY_NT_AUTHORITY;
    PSID sid = nullptr;
    EXPECT_TRUE(rid == ~0u ? AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &sid)
                           : AllocateAndInitializeSid(&nt, 1, rid, 0, 0, 0, 0, 0, 0, 0, &sid));
    EXPECT_TRUE(allowed ? AddAccessAllowedAce(acl(), ACL_REVISION, mask, sid)
                        : AddAccessDeniedAce(acl(), ACL_REVISION, mask, sid));
    FreeSid(sid);
    return *this;
  }
  SECURITY_ATTRIBUTES* attributes(bool null_dacl = false) {
    InitializeSecurityDescriptor(&sd_, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&sd_, TRUE, null_dacl ? nullptr : acl(), FALSE);
    sa_ = SECURITY_ATTRIBUTES{sizeof sa_, &sd_, FALSE};
    return &sa_;
  }
  ACL* acl() { return reinterpret_cast<ACL*>(buffer_); }

 private:
  alignas(DWORD) BYTE buffer_[256] = {};
  SECURITY_DESCRIPTOR sd_{};
  SECURITY_ATTRIBUTES sa_{};
};

constexpr DWORD kEveryone = ~0u;

// This process runs as the logged-on user (no service manager made it):
// opening a named object by name gets what its DACL grants that user.
TEST(NamedObjectSecurity, OpensByNameGetWhatTheDaclGrantsTheCaller) {
  struct Case {
    const char* what;
    Dacl dacl;
    bool null_dacl;
    DWORD desired;
    bool opens;
    bool recreates;  // CreateEventA of the name, which asks for every right
  };
  Case cases[] = {
      {"the clients' rights", Dacl().allow(SECURITY_AUTHENTICATED_USER_RID, SYNCHRONIZE | EVENT_MODIFY_STATE), false,
       EVENT_MODIFY_STATE, true, false},
      {"more than them", Dacl().allow(SECURITY_AUTHENTICATED_USER_RID, SYNCHRONIZE | EVENT_MODIFY_STATE), false,
       EVENT_ALL_ACCESS, false, false},
      {"the system's only", Dacl().allow(SECURITY_LOCAL_SYSTEM_RID, GENERIC_ALL), false, SYNCHRONIZE, false, false},
      {"generic rights mapped", Dacl().allow(kEveryone, GENERIC_ALL), false, EVENT_ALL_ACCESS, true, true},
      {"a denial first", Dacl().deny(kEveryone, SYNCHRONIZE).allow(SECURITY_AUTHENTICATED_USER_RID, GENERIC_ALL),
       false, SYNCHRONIZE, false, false},
      {"beside a denial", Dacl().deny(kEveryone, SYNCHRONIZE).allow(SECURITY_AUTHENTICATED_USER_RID, GENERIC_ALL),
       false, EVENT_MODIFY_STATE, true, false},
      {"an empty list", Dacl(), false, SYNCHRONIZE, false, false},
      {"a null list", Dacl(), true, EVENT_ALL_ACCESS, true, true},
  };
  for (Case& c : cases) {
    const std::string name = std::string("security test ") + c.what;
    HANDLE made = CreateEventA(c.dacl.attributes(c.null_dacl), TRUE, FALSE, name.c_str());
    ASSERT_NE(made, nullptr) << c.what;
    HANDLE opened = OpenEventA(c.desired, FALSE, name.c_str());
    EXPECT_EQ(opened != nullptr, c.opens) << c.what;
    if (opened) {
      CloseHandle(opened);
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.what;
    }
    HANDLE again = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    EXPECT_EQ(again != nullptr, c.recreates) << c.what;
    if (again) CloseHandle(again);
    CloseHandle(made);
  }

  // A mapping for reading only, and lists the objects cannot keep.
  Dacl read_only;
  read_only.allow(SECURITY_AUTHENTICATED_USER_RID, FILE_MAP_READ);
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, read_only.attributes(), PAGE_READWRITE, 0, 4096,
                                      "security test mapping");
  ASSERT_NE(mapping, nullptr);
  HANDLE reader = OpenFileMappingA(FILE_MAP_READ, FALSE, "security test mapping");
  EXPECT_NE(reader, nullptr);
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_WRITE, FALSE, "security test mapping"), nullptr);
  CloseHandle(reader);
  CloseHandle(mapping);

  Dacl broken;
  broken.acl()->AceCount = 3;  // entries it does not hold
  EXPECT_EQ(CreateSemaphoreA(broken.attributes(), 1, 1, "security test broken"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACL));
  Dacl small;
  small.acl()->AclSize = sizeof(ACL) + 8;
  EXPECT_FALSE(AddAccessAllowedAce(small.acl(), ACL_REVISION, GENERIC_ALL, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SID));
}

}  // namespace
