// CreateTransaction, CommitTransaction and RollbackTransaction over the
// registry store: a commit makes every kept change in one store transaction.
#include <windows.h>

#include <ktmw32.h>

#include "registry_transaction.h"

// Hands out a handle to a fresh reg::Transaction and later ends it once: a commit passes the
// gathered changes to reg::apply, a rollback drops them. Both work under the transaction's mutex
// and answer ERROR_TRANSACTION_NOT_ACTIVE when ended is already set.
HANDLE WINAPI CreateTransaction(LPSECURITY_ATTRIBUTES, LPGUID UOW, DWORD CreateOptions, DWORD, DWORD, DWORD Timeout,
                                LPWSTR) {
  if (UOW || CreateOptions || Timeout) return k32::fail(ERROR_NOT_SUPPORTED, INVALID_HANDLE_VALUE);
  HANDLE h = k32::insert_handle(std::make_shared<reg::Transaction>());
  return h ? h : k32::fail(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
}

BOOL WINAPI CommitTransaction(HANDLE TransactionHandle) {
  auto t = k32::lookup_as<reg::Transaction>(TransactionHandle);
  if (!t) return k32::fail(ERROR_INVALID_HANDLE, FALSE);
  std::lock_guard lock(t->mutex);
  if (t->ended) return k32::fail(ERROR_TRANSACTION_NOT_ACTIVE, FALSE);
  // Set before apply runs, so a commit that fails ends the transaction too: a second commit or a
  // later rollback is refused, and the changes are dropped either way.
  t->ended = true;
  const LONG error = reg::apply(t->changes);
  t->changes.clear();
  return error == ERROR_SUCCESS ? TRUE : k32::fail(static_cast<DWORD>(error), FALSE);
}

BOOL WINAPI RollbackTransaction(HANDLE TransactionHandle) {
  auto t = k32::lookup_as<reg::Transaction>(TransactionHandle);
  if (!t) return k32::fail(ERROR_INVALID_HANDLE, FALSE);
  std::lock_guard lock(t->mutex);
  if (t->ended) return k32::fail(ERROR_TRANSACTION_NOT_ACTIVE, FALSE);
  t->ended = true;
  t->changes.clear();
  return TRUE;
}
