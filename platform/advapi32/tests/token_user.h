// The account of a process's token, as the text of its SID ("S-1-5-18");
// empty when it cannot be read.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

inline std::string token_user(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return "";
  DWORD needed = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  std::string text;
  if (needed && GetTokenInformation(token, TokenUser, buffer.data(), needed, &needed)) {
    const auto* sid = static_cast<const SID*>(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
    text = "S-" + std::to_string(sid->Revision) + "-" + std::to_string(sid->IdentifierAuthority.Value[5]);
    for (BYTE i = 0; i < sid->SubAuthorityCount; ++i) text += "-" + std::to_string(sid->SubAuthority[i]);
  }
  CloseHandle(token);
  return text;
}
