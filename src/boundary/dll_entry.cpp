// The Windows load-time entry point: reports success and does nothing else.
// Other platforms have no entry point of their own.
#if defined(_WIN32)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
