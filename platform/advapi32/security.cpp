// Security identifiers, access control lists and security descriptors,
// built and kept by the caller. kernel32 keeps the DACL a named object is
// made with and checks opens by name against it.
#include <windows.h>

#include <cstring>
#include <new>

namespace {
// SetSecurityDescriptorDacl clears both bits together and sets the defaulted one only along with
// the present one.
constexpr WORD kDaclPresent = 0x0004;
constexpr WORD kDaclDefaulted = 0x0008;

// The result is FALSE in each case, so a refusal can be written as one return statement that also
// leaves the error code.
BOOL failed(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Appends an entry of `type` after the entries the list holds.
BOOL add_ace(PACL acl, DWORD revision, BYTE type, DWORD mask, PSID sid) {
  // The list must have been through InitializeAcl: revision 2 to 4 and room for at least its
  // header. The size test also keeps the unsigned AclSize - used below from wrapping on the first
  // round.
  if (!acl || acl->AclRevision < ACL_REVISION || acl->AclRevision > 4 || acl->AclSize < sizeof(ACL))
    return failed(ERROR_INVALID_ACL);
  if (revision < ACL_REVISION || revision > 4) return failed(ERROR_REVISION_MISMATCH);
  if (!IsValidSid(sid)) return failed(ERROR_INVALID_SID);
  auto* base = reinterpret_cast<BYTE*>(acl);
  size_t used = sizeof(ACL);
  // The list records no offset of its free space, so the end of the used part is found by stepping
  // over the entries by their AceSize.
  for (WORD i = 0; i < acl->AceCount; ++i) {
    ACE_HEADER header;
    if (acl->AclSize - used < sizeof header) return failed(ERROR_INVALID_ACL);
    std::memcpy(&header, base + used, sizeof header);
    // A size of zero would keep the walk in place, and one beyond the remaining bytes would carry
    // used past AclSize, making the later subtractions wrap.
    if (header.AceSize < sizeof header || header.AceSize > acl->AclSize - used) return failed(ERROR_INVALID_ACL);
    used += header.AceSize;
  }
  const DWORD sid_length = GetLengthSid(sid);
  // Four bytes of header, four of mask, then the SID itself. A SID with two sub-authorities is 8 +
  // 4 * 2 = 16 bytes, so its entry takes 24.
  const size_t size = 8 + size_t{sid_length};
  // Tested before a byte is written, so a full list stays as it was. A list of 32 bytes takes one
  // 24-byte entry after its 8-byte header and refuses the next.
  if (size > acl->AclSize - used) return failed(ERROR_ALLOTTED_SPACE_EXCEEDED);
  const ACE_HEADER header{type, 0, static_cast<WORD>(size)};
  std::memcpy(base + used, &header, sizeof header);
  std::memcpy(base + used + 4, &mask, 4);
  std::memcpy(base + used + 8, sid, sid_length);
  ++acl->AceCount;
  return TRUE;
}

}  // namespace

extern "C" {

// Null gives FALSE; another pointer must be readable, as the revision and count are read through
// it. No last error is set here, so callers set their own.
BOOL WINAPI IsValidSid(PSID pSid) {
  auto* sid = static_cast<const SID*>(pSid);
  return sid && sid->Revision == SID_REVISION && sid->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES;
}

// Eight bytes hold the revision, the count and the six-byte authority; each sub-authority adds
// four. One sub-authority gives 12, an invalid SID gives 0.
DWORD WINAPI GetLengthSid(PSID pSid) {
  return IsValidSid(pSid) ? 8 + 4 * DWORD{static_cast<const SID*>(pSid)->SubAuthorityCount} : 0;
}

BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2) {
  if (!IsValidSid(pSid1) || !IsValidSid(pSid2)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  // FALSE means both "different" and "failed"; clearing the last error lets a caller tell the two
  // apart.
  SetLastError(ERROR_SUCCESS);
  const DWORD length = GetLengthSid(pSid1);
  // The lengths are compared first so that memcmp does not read past the end of the shorter SID.
  return length == GetLengthSid(pSid2) && std::memcmp(pSid1, pSid2, length) == 0;
}

BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                     DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                                     DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                                     DWORD nSubAuthority6, DWORD nSubAuthority7, PSID* pSid) {
  if (!pIdentifierAuthority || !pSid || nSubAuthorityCount > 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD subs[8] = {nSubAuthority0, nSubAuthority1, nSubAuthority2, nSubAuthority3,
                         nSubAuthority4, nSubAuthority5, nSubAuthority6, nSubAuthority7};
  // Two sub-authorities ask for 8 + 8 + 4 = 20 bytes; with none, the extra four still cover the
  // one-element array declared in SID. The nothrow form turns a failed allocation into an error
  // code instead of an exception.
  auto* sid = static_cast<SID*>(::operator new(8 + 4 * size_t{nSubAuthorityCount} + 4, std::nothrow));
  if (!sid) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  sid->Revision = SID_REVISION;
  sid->SubAuthorityCount = nSubAuthorityCount;
  sid->IdentifierAuthority = *pIdentifierAuthority;
  std::memcpy(sid->SubAuthority, subs, 4 * size_t{nSubAuthorityCount});
  *pSid = sid;
  return TRUE;
}

// Pairs with the operator new in AllocateAndInitializeSid, so only SIDs made there belong here.
// Null is accepted.
PVOID WINAPI FreeSid(PSID pSid) {
  ::operator delete(pSid);
  return nullptr;
}

BOOL WINAPI InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision) {
  // 0xFFFC is the largest multiple of four that the 16-bit AclSize can hold.
  if (!pAcl || nAclLength < sizeof(ACL) || nAclLength > 0xFFFC) return failed(ERROR_INSUFFICIENT_BUFFER);
  if (dwAclRevision < ACL_REVISION || dwAclRevision > 4) return failed(ERROR_INVALID_PARAMETER);
  // Zeroing also sets AceCount to 0, which is where the walk in add_ace starts from.
  std::memset(pAcl, 0, nAclLength);
  pAcl->AclRevision = static_cast<BYTE>(dwAclRevision);
  // Rounded down to a multiple of four: a buffer of 30 bytes becomes a list of 28.
  pAcl->AclSize = static_cast<WORD>(nAclLength & ~3u);
  return TRUE;
}

BOOL WINAPI AddAccessAllowedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid) {
  return add_ace(pAcl, dwAceRevision, ACCESS_ALLOWED_ACE_TYPE, AccessMask, pSid);
}

BOOL WINAPI AddAccessDeniedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid) {
  return add_ace(pAcl, dwAceRevision, ACCESS_DENIED_ACE_TYPE, AccessMask, pSid);
}

BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision) {
  if (!pSecurityDescriptor) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dwRevision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
  std::memset(sd, 0, sizeof *sd);
  sd->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

// The descriptor keeps the pointer and copies nothing, so the list must live as long as the
// descriptor is in use.
BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                                      BOOL bDaclDefaulted) {
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
  if (!sd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (sd->Revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  // Cleared first so that the call replaces an earlier setting instead of adding to it.
  sd->Control &= static_cast<WORD>(~(kDaclPresent | kDaclDefaulted));
  if (bDaclPresent) {
    sd->Control |= kDaclPresent;
    if (bDaclDefaulted) sd->Control |= kDaclDefaulted;
    sd->Dacl = pDacl;  // a null list here grants everyone everything
  } else {
    sd->Dacl = nullptr;
  }
  return TRUE;
}

}  // extern "C"
