// The runtime's entry point, as the host's loader calls it, and the report of
// the process's end to the driver.
#include "runtime.h"

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool, int runtime_type, PCWSTR user_data_folder, IUnknown*, standin::EnvironmentCompletedHandler* handler) {
  if (runtime_type != 0) return E_INVALIDARG;  // only the installed kind is offered here
  return standin::Runtime::get().create_environment(user_data_folder, handler);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  // `reserved` is set when the whole process ends, not when the DLL is unloaded.
  if (reason == DLL_PROCESS_DETACH && reserved) standin::Runtime::get().process_ending();
  return TRUE;
}
