/* The base API (kernel32): handles, synchronisation objects, mappings, waits,
 * threads, time, files, modules, processes and the environment. */
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"

#include <stdarg.h>

// CreateFileA and the FindFirstFile calls fail with this value, while the calls that create
// events, mutexes, threads and mappings fail with NULL, so a check must match its call. The cast
// through LONG_PTR widens -1 to the full width of a pointer.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#define INFINITE 0xFFFFFFFF
// When a wait for one of several handles ends, the result is this plus the handle's index: 2 means
// lpHandles[2].
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
// Added to an index in the same way. The waiter does own the mutex, but its former owner ended
// without releasing it, so the data it guards may be half changed.
#define WAIT_ABANDONED_0 0x00000080L
#define WAIT_IO_COMPLETION 0x000000C0L
#define WAIT_TIMEOUT 258L
// Has the same bits as INFINITE, but one is a result and the other a time-out. Test for it before
// taking an index out of a wait's result.
#define WAIT_FAILED 0xFFFFFFFF
// Keeps the result ranges apart: indexes 0 to 63 give 0x00 to 0x3F for signalled handles and 0x80
// to 0xBF for abandoned mutexes, below WAIT_IO_COMPLETION at 0xC0.
#define MAXIMUM_WAIT_OBJECTS 64
// Reported as the exit code while a thread or process still runs. One that really exits with 259
// looks the same, so a wait on the handle is the sure test.
#define STILL_ACTIVE 259L

/* Exception codes, also the exit code of a process an exception ended. */
#define EXCEPTION_ACCESS_VIOLATION ((DWORD)0xC0000005L)
#define EXCEPTION_ILLEGAL_INSTRUCTION ((DWORD)0xC000001DL)
#define EXCEPTION_INT_DIVIDE_BY_ZERO ((DWORD)0xC0000094L)

// Closes the source handle as part of DuplicateHandle, which turns the copy into a move; the
// caller must not close the source again.
#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002
#define HANDLE_FLAG_INHERIT 0x00000001

#define FILE_MAP_COPY SECTION_QUERY
#define FILE_MAP_WRITE SECTION_MAP_WRITE
#define FILE_MAP_READ SECTION_MAP_READ
#define FILE_MAP_ALL_ACCESS SECTION_ALL_ACCESS

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
// Lies far outside the priorities -15 to 15, so GetThreadPriority can return it without being
// mistaken for one.
#define THREAD_PRIORITY_ERROR_RETURN (0x7fffffff)
#define CREATE_SUSPENDED 0x00000004

#define CREATE_NEW 1
// Empties a file that already exists, whereas OPEN_ALWAYS keeps its contents and CREATE_NEW fails.
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
// Also a possible low half of a real size: 0x1FFFFFFFF bytes gives this value with a high half of
// 1. GetLastError tells the two cases apart.
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
// A valid low half of a position when the high half is in use, so such a caller clears the error
// with SetLastError first and checks GetLastError after.
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
// The FILE_FLAG_ values sit in the top bits because they share CreateFileA's dwFlagsAndAttributes
// with the file attributes in the low bits.
#define FILE_FLAG_WRITE_THROUGH 0x80000000
#define FILE_FLAG_OVERLAPPED 0x40000000
#define FILE_FLAG_NO_BUFFERING 0x20000000
#define FILE_FLAG_RANDOM_ACCESS 0x10000000
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000

#define MOVEFILE_REPLACE_EXISTING 0x00000001
// Lets a move between volumes fall back to a copy followed by a delete; it does not combine with
// MOVEFILE_DELAY_UNTIL_REBOOT.
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004
#define MOVEFILE_WRITE_THROUGH 0x00000008

// Changes the meaning of lpBuffer: the caller passes the address of an LPSTR, cast to LPSTR, and
// later gives the returned text to LocalFree.
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
// Leaves sequences such as %1 in the text as they are. Without it they are filled from Arguments,
// which a caller printing an arbitrary system message cannot supply correctly.
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

#define VER_PLATFORM_WIN32_NT 2

#define STARTF_USESHOWWINDOW 0x00000001
#define NORMAL_PRIORITY_CLASS 0x00000020
#define CREATE_NEW_CONSOLE 0x00000010
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define CREATE_UNICODE_ENVIRONMENT 0x00000400
#define CREATE_NO_WINDOW 0x08000000
#define DETACHED_PROCESS 0x00000008

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define GMEM_FIXED 0x0000
// GlobalAlloc then returns a handle, not an address; GlobalLock gives the pointer to use. With
// GMEM_FIXED the returned value is the pointer itself.
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  // Marks the new handle as inheritable. A child receives it if CreateProcessA is also called with
  // bInheritHandles TRUE.
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  // A 64-bit file position split in two halves, or the same storage seen as one pointer. Position
  // 0x100000010 is Offset 0x10 and OffsetHigh 1.
  union {
    struct {
      DWORD Offset;
      DWORD OffsetHigh;
    };
    PVOID Pointer;
  };
  // Signalled when the operation completes; a manual-reset event suits it, since one wait would
  // use up an auto-reset event's signal.
  HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

typedef struct _SYSTEMTIME {
  WORD wYear;
  // Counts from 1 for January, unlike tm_mon in the C library; wYear is likewise the full year.
  WORD wMonth;
  // Counts from 0 for Sunday.
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

typedef struct _WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  // The high half comes before the low one, so the size is ((uint64_t)nFileSizeHigh << 32) |
  // nFileSizeLow. A file of 5 GiB has 1 here and 0x40000000 in the low half.
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  // The bare name without its folder; the caller joins it to the searched path before opening the
  // file.
  CHAR cFileName[MAX_PATH];
  // Room for a short name: 8 + 1 + 3 characters and the NUL take 13 of the 14.
  CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;

typedef struct _WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  // MAX_PATH counts characters here as in the A form, so this structure is larger and the two
  // cannot be swapped by a cast.
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *PWIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;

typedef struct _STARTUPINFOA {
  // Set to sizeof(STARTUPINFOA) by the caller; the rest is normally zeroed so that no stray field
  // is taken as a request.
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  // Says which of the other fields count: wShowWindow is ignored unless STARTF_USESHOWWINDOW is
  // set here.
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;
typedef STARTUPINFOA STARTUPINFO;

typedef struct _PROCESS_INFORMATION {
  // The caller owns both this handle and hThread and closes each; closing them does not end the
  // process.
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

typedef struct _OSVERSIONINFOA {
  // The caller fills this in before GetVersionExA, which uses it to tell which structure it was
  // handed.
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA;
typedef OSVERSIONINFOA OSVERSIONINFO;

// The routine's return value becomes the thread's exit code, which GetExitCodeThread reads.
typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;
// The result matters for DLL_PROCESS_ATTACH, where FALSE makes the load fail.
typedef BOOL(WINAPI* PDLLMAIN)(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);

WIN_BEGIN_DECLS

/* Errors */
WINBASEAPI DWORD WINAPI GetLastError(void);
// The error code is kept per thread, so read it straight after the failing call, before another
// call on that thread replaces it.
WINBASEAPI void WINAPI SetLastError(DWORD dwErrCode);
WINBASEAPI DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                                       LPSTR lpBuffer, DWORD nSize, va_list* Arguments);

/* Handles */
WINBASEAPI BOOL WINAPI CloseHandle(HANDLE hObject);
// Also turns the pseudo handle from GetCurrentThread into a real one that other threads can use.
WINBASEAPI BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle,
                                       HANDLE hTargetProcessHandle, LPHANDLE lpTargetHandle, DWORD dwDesiredAccess,
                                       BOOL bInheritHandle, DWORD dwOptions);

/* Synchronisation objects and waits */
WINBASEAPI HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                                      LPCSTR lpName);
WINBASEAPI HANDLE WINAPI OpenEventA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
// An auto-reset event lets one waiter through and clears itself; a manual-reset event stays set
// for all waiters until ResetEvent.
WINBASEAPI BOOL WINAPI SetEvent(HANDLE hEvent);
WINBASEAPI BOOL WINAPI ResetEvent(HANDLE hEvent);
// Releases just the threads waiting at that moment. One that begins its wait a little later misses
// the pulse, so the signal is not remembered.
WINBASEAPI BOOL WINAPI PulseEvent(HANDLE hEvent);
WINBASEAPI HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount,
                                          LONG lMaximumCount, LPCSTR lpName);
WINBASEAPI HANDLE WINAPI OpenSemaphoreA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
// Fails and leaves the count alone if it would pass the maximum: with a maximum of 4 and a count
// of 3, releasing 2 adds nothing.
WINBASEAPI BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount);
// If the name exists, this still returns a handle, with GetLastError giving ERROR_ALREADY_EXISTS.
// bInitialOwner is then ignored, so the caller has to wait before it owns the mutex.
WINBASEAPI HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
WINBASEAPI HANDLE WINAPI OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
// Must be called by the owning thread, once for each wait that it won, because ownership nests.
WINBASEAPI BOOL WINAPI ReleaseMutex(HANDLE hMutex);
// A time-out of 0 tests the object and returns at once. A successful wait can also change the
// object, such as taking one from a semaphore's count.
WINBASEAPI DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// With bWaitAll FALSE and several objects signalled, the lowest index is reported, so handles
// placed early in the array take precedence.
WINBASEAPI DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                               DWORD dwMilliseconds);

/* Named file mappings */
WINBASEAPI HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes,
                                            DWORD flProtect, DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow,
                                            LPCSTR lpName);
WINBASEAPI HANDLE WINAPI OpenFileMappingA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
// A byte count of 0 maps from the offset to the end of the mapping. The result is NULL on failure.
WINBASEAPI LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                       DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
// Takes the address MapViewOfFile returned. The view keeps the mapping alive, so the mapping's
// handle may be closed first.
WINBASEAPI BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress);

/* Threads */
WINBASEAPI HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                                      LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                                      DWORD dwCreationFlags, LPDWORD lpThreadId);
WINBASEAPI void WINAPI ExitThread(DWORD dwExitCode);
// A pseudo handle that means whichever thread uses it. Passed to another thread, it names that
// other thread; it needs no CloseHandle.
WINBASEAPI HANDLE WINAPI GetCurrentThread(void);
WINBASEAPI DWORD WINAPI GetCurrentThreadId(void);
WINBASEAPI BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority);
WINBASEAPI int WINAPI GetThreadPriority(HANDLE hThread);
WINBASEAPI BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);

/* Time, from the machine's one clock */
WINBASEAPI void WINAPI Sleep(DWORD dwMilliseconds);
// Wraps to 0 after 2^32 ms, about 49.7 days. Subtract as DWORD to measure across the wrap: from
// 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
WINBASEAPI DWORD WINAPI GetTickCount(void);
WINBASEAPI BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
// Counts per second. Elapsed milliseconds are the counter difference * 1000 / frequency,
// multiplied first so the division does not drop the fraction.
WINBASEAPI BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
WINBASEAPI void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
WINBASEAPI void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
// Counts 100 ns units from the start of 1601, so 10,000 units make one millisecond.
WINBASEAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);

/* Files and folders of the machine's drive C: */
WINBASEAPI HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                     DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// At the end of a file, a synchronous read returns TRUE with 0 bytes read, so a read loop must
// test the count as well as the result.
WINBASEAPI BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                                LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
WINBASEAPI BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                 LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
// With lpDistanceToMoveHigh NULL the distance is a signed 32-bit value; otherwise that pointer
// carries the high half in and the new position's high half out.
WINBASEAPI DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                       DWORD dwMoveMethod);
WINBASEAPI DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
WINBASEAPI BOOL WINAPI FlushFileBuffers(HANDLE hFile);
WINBASEAPI DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName);
WINBASEAPI BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);
// Returns the first match already filled in, so a loop uses the data before it calls
// FindNextFileA. The search handle is closed with FindClose, not CloseHandle.
WINBASEAPI HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
WINBASEAPI BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
WINBASEAPI BOOL WINAPI FindClose(HANDLE hFindFile);
WINBASEAPI HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
WINBASEAPI BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
WINBASEAPI BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
WINBASEAPI BOOL WINAPI DeleteFileA(LPCSTR lpFileName);
WINBASEAPI BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
WINBASEAPI BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
WINBASEAPI BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
WINBASEAPI BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName);
WINBASEAPI UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);
// Returns the length without the NUL when the path fits, otherwise the size needed with it. For
// C:\Windows that is 10 or 11, so a result of uSize or more means the buffer was too small.
WINBASEAPI UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
// Takes the size before the buffer, the reverse of GetWindowsDirectoryA. The path ends in a
// backslash, so a file name can be appended directly.
WINBASEAPI DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
// With uUnique 0 it picks an unused name and creates the empty file, which the caller must delete;
// any other value just forms the name. lpTempFileName needs MAX_PATH characters.
WINBASEAPI UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique,
                                        LPSTR lpTempFileName);
WINBASEAPI DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
WINBASEAPI BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName);
// lpFilePart is set to point at the last name inside lpBuffer, or to NULL if the path ends in a
// folder separator. The file need not exist.
WINBASEAPI DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart);

/* Device I/O */
WINBASEAPI BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                                       LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                                       LPOVERLAPPED lpOverlapped);

/* Modules */
WINBASEAPI HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
WINBASEAPI FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// Loads are counted, so each LoadLibraryA needs its own FreeLibrary. Once the last one unloads the
// module, pointers from GetProcAddress are no longer valid.
WINBASEAPI BOOL WINAPI FreeLibrary(HMODULE hLibModule);
WINBASEAPI BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule);
// Does not raise the load count, so its result must not be passed to FreeLibrary. NULL asks for
// the module of the running program.
WINBASEAPI HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);

// Resources of a module (the resources library).
WINBASEAPI HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
// The second step of four: FindResourceA locates, LoadResource loads, LockResource gives the
// address and SizeofResource the byte count. The bytes belong to the module and are not usable
// after it is unloaded.
WINBASEAPI HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
WINBASEAPI LPVOID WINAPI LockResource(HGLOBAL hResData);
WINBASEAPI DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
WINBASEAPI BOOL WINAPI FreeResource(HGLOBAL hResData);
#define FindResource FindResourceA
WINBASEAPI DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

/* Processes */
WINBASEAPI BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine,
                                      LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                      LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                                      DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                                      LPSTARTUPINFOA lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation);
// Reports success as a value above 31; 31 and below are errors, so a test for nonzero is wrong
// here.
WINBASEAPI UINT WINAPI WinExec(LPCSTR lpCmdLine, UINT uCmdShow);
WINBASEAPI LPSTR WINAPI GetCommandLineA(void);
WINBASEAPI BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
// The process gets no chance to clean up. The call may return before the process is gone, so wait
// on the handle if that matters.
WINBASEAPI BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode);
WINBASEAPI __attribute__((noreturn)) void WINAPI ExitProcess(UINT uExitCode);
WINBASEAPI HANDLE WINAPI GetCurrentProcess(void);
WINBASEAPI DWORD WINAPI GetCurrentProcessId(void);
/* A handle to a running process of the machine, to ask about it (its id, its token). */
WINBASEAPI HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
WINBASEAPI DWORD WINAPI GetProcessId(HANDLE Process);
WINBASEAPI void WINAPI GetStartupInfoA(LPSTARTUPINFOA lpStartupInfo);

/* Environment and system information */
WINBASEAPI DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
WINBASEAPI DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);
// An lpValue of NULL removes the variable, and the change reaches processes started later with
// this environment.
WINBASEAPI BOOL WINAPI SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue);
WINBASEAPI BOOL WINAPI SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue);
// The returned count includes the NUL, unlike that of GetEnvironmentVariableA. A value above nSize
// is the size to retry with.
WINBASEAPI DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize);
WINBASEAPI LANGID WINAPI GetSystemDefaultLangID(void);
WINBASEAPI LANGID WINAPI GetUserDefaultLangID(void);
// The major version is in the lowest byte and the minor in the next: version 6.1 has 0x0106 in its
// low word, so comparing whole values gives the wrong order.
WINBASEAPI DWORD WINAPI GetVersion(void);
WINBASEAPI BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);
// nSize goes in as the buffer's size in characters and comes back as the name's length without the
// NUL.
WINBASEAPI BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize);
WINBASEAPI void WINAPI OutputDebugStringA(LPCSTR lpOutputString);

/* INI files */
WINBASEAPI BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                                  LPCSTR lpFileName);
// A NULL lpString deletes the key, and a NULL lpKeyName deletes the whole section.
WINBASEAPI BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                                  LPCWSTR lpFileName);
// lpDefault is copied out when the key is missing. With a NULL lpKeyName the buffer receives all
// key names of the section, each ended by a NUL and the list by another.
WINBASEAPI DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                                 LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);

/* Access tokens and privileges. A process's token is for the account the
 * machine's service manager started it as (itself and its services); every
 * other process runs as the logged-on user, whatever its environment says. */
WINADVAPI BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle);
// Variable-sized answers are fetched in two calls: the first, with length 0, fails and sets
// ReturnLength; the second gets a buffer of that size.
WINADVAPI BOOL WINAPI GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                          LPVOID TokenInformation, DWORD TokenInformationLength,
                                          PDWORD ReturnLength);
WINADVAPI BOOL WINAPI LookupPrivilegeValueA(LPCSTR lpSystemName, LPCSTR lpName, PLUID lpLuid);
// Can return TRUE without enabling everything, because a token can only enable privileges it
// already holds. GetLastError then gives ERROR_NOT_ALL_ASSIGNED. LookupPrivilegeValueA supplies
// the ids for NewState.
WINADVAPI BOOL WINAPI AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges,
                                            PTOKEN_PRIVILEGES NewState, DWORD BufferLength,
                                            PTOKEN_PRIVILEGES PreviousState, PDWORD ReturnLength);

/* Security identifiers and access control lists */
WINADVAPI BOOL WINAPI IsValidSid(PSID pSid);
WINADVAPI DWORD WINAPI GetLengthSid(PSID pSid);
WINADVAPI BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2);
// nSubAuthorityCount, 1 to 8, says how many of the eight values are used; pass 0 for the rest.
// Release the result with FreeSid.
WINADVAPI BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority,
                                               BYTE nSubAuthorityCount, DWORD nSubAuthority0, DWORD nSubAuthority1,
                                               DWORD nSubAuthority2, DWORD nSubAuthority3, DWORD nSubAuthority4,
                                               DWORD nSubAuthority5, DWORD nSubAuthority6, DWORD nSubAuthority7,
                                               PSID* pSid);
WINADVAPI PVOID WINAPI FreeSid(PSID pSid);
// nAclLength must cover the header and every entry added later, since the list does not grow. An
// entry takes its fixed part plus GetLengthSid bytes, less the DWORD that stands for the SID's
// start.
WINADVAPI BOOL WINAPI InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision);
WINADVAPI BOOL WINAPI AddAccessAllowedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid);
// Entries are appended and an access check reads them in order, so denials are added before the
// grants they should override.
WINADVAPI BOOL WINAPI AddAccessDeniedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid);

/* Memory */
WINBASEAPI HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes);
// Returns NULL on success and the unchanged handle on failure, the reverse of the BOOL calls.
WINBASEAPI HLOCAL WINAPI LocalFree(HLOCAL hMem);
WINBASEAPI HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
WINBASEAPI LPVOID WINAPI GlobalLock(HGLOBAL hMem);
// Lowers the lock count. FALSE can simply mean the count reached 0, in which case GetLastError
// gives NO_ERROR.
WINBASEAPI BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
WINBASEAPI HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);
#define HEAP_ZERO_MEMORY 0x00000008
WINBASEAPI HANDLE WINAPI GetProcessHeap(void);
WINBASEAPI LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
WINBASEAPI BOOL WINAPI HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);

/* Interlocked operations */
WINBASEAPI LONG WINAPI InterlockedIncrement(LONG volatile* Addend);
// Returns the new value, so when several threads drop a shared count, exactly one sees it reach 0
// and can free the object.
WINBASEAPI LONG WINAPI InterlockedDecrement(LONG volatile* Addend);
WINBASEAPI LONG WINAPI InterlockedExchange(LONG volatile* Target, LONG Value);
// Stores Exchange if the target equals Comparand, and returns the old value either way; a result
// equal to Comparand means the store happened. Note that the new value comes before the expected
// one.
WINBASEAPI LONG WINAPI InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange, LONG Comparand);

WIN_END_DECLS

