#include "main/window/folder_dialog.h"

#include <windows.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include "core/wide.h"
#include "sys/error_text.h"
#include "sys/handle.h"

namespace ks {

using Microsoft::WRL::ComPtr;

std::expected<std::optional<Path>, std::string> SystemFolderDialog::pick_folder(
    std::string_view title, const std::optional<Path>& start) {
  ComPtr<IFileOpenDialog> dialog;
  HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog));
  if (FAILED(hr)) return std::unexpected(hresult_text(hr));

  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // Added to the dialog's default options rather than replacing them; FOS_FORCEFILESYSTEM keeps
  // out shell folders that have no file system path.
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
  dialog->SetTitle(to_wide(title).c_str());
  if (start) {
    // A starting folder the shell cannot parse only means the dialog opens where it likes.
    ComPtr<IShellItem> folder;
    if (SUCCEEDED(SHCreateItemFromParsingName(start->c_str(), nullptr, IID_PPV_ARGS(&folder))))
      dialog->SetFolder(folder.Get());
  }

  hr = dialog->Show(nullptr);
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::optional<Path>();
  if (FAILED(hr)) return std::unexpected(hresult_text(hr));

  ComPtr<IShellItem> item;
  hr = dialog->GetResult(&item);
  if (FAILED(hr)) return std::unexpected(hresult_text(hr));

  PWSTR raw_path = nullptr;
  hr = item->GetDisplayName(SIGDN_FILESYSPATH, &raw_path);
  // Takes ownership before the result is checked, so the shell's string is freed on both returns.
  const unique_cotaskmem<wchar_t> path(raw_path);
  if (FAILED(hr)) return std::unexpected(hresult_text(hr));
  return std::optional<Path>(Path(std::wstring(path.get())));
}

}  // namespace ks
