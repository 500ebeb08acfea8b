/* Kernel transactions (ktmw32): a transaction groups registry changes made
   through keys opened with it (RegOpenKeyTransactedA), which then happen all
   together at CommitTransaction or not at all. Closing the transaction's
   handle without a commit rolls it back. */
#pragma once

#include "guiddef.h"
#include "windows.h"

WIN_BEGIN_DECLS

/* Only the defaults are kept: no unit of work, no options, no time-out, no description. */
WINADVAPI HANDLE WINAPI CreateTransaction(LPSECURITY_ATTRIBUTES lpTransactionAttributes, LPGUID UOW,
                                          DWORD CreateOptions, DWORD IsolationLevel, DWORD IsolationFlags,
                                          DWORD Timeout, LPWSTR Description);
WINADVAPI BOOL WINAPI CommitTransaction(HANDLE TransactionHandle);
WINADVAPI BOOL WINAPI RollbackTransaction(HANDLE TransactionHandle);

WIN_END_DECLS
