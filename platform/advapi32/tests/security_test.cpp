/*
 * Checks that a security descriptor is reset from any earlier contents, takes and drops its DACL
 * pointer together with the present bit, and is refused when its revision is wrong.
 */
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
