/*
 * Shows the Windows folder dialog and reduces its COM results to a path, nothing, or an error
 * text. The calling thread must have initialised COM already, as the pick_dir task does with its
 * ComApartment.
 */
#include "main/folder_dialog.h"

#include <windows.h>
#include <shobjidl.h>

#include "sys/error_text.h"
#include "sys/handle.h"
#include "sys/wide.h"

namespace ks {

std::expected<std::optional<std::filesystem::path>, std::string> SystemFolderDialog::pick_folder(
    std::string_view title, const std::optional<std::filesystem::path>& start) {
  IFileOpenDialog* raw_dialog = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&raw_dialog));
  if (FAILED(hr)) return std::unexpected(hresult_text(hr));
  const unique_com<IFileOpenDialog> dialog(raw_dialog);

  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // Added to the current options so that the defaults survive. FOS_FORCEFILESYSTEM limits the
  // choice to file system items, which the path request below depends on.
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
  dialog->SetTitle(to_wide(title).c_str());
  if (start) {
    // A starting folder the shell cannot parse only means the dialog opens where it likes.
    IShellItem* raw_folder = nullptr;
    if (SUCCEEDED(SHCreateItemFromParsingName(start->c_str(), nullptr, IID_PPV_ARGS(&raw_folder)))) {
      const unique_com<IShellItem> folder(raw_folder);
      dialog->SetFolder(folder.get());
    }
  }

  hr = dialog->Show(nullptr);
  // Show reports a cancelled dialog as a failure code, so this test must come before the general
  // one.
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::optional<std::filesystem::path>();
  if (FAILED(hr)) return std::unexpected(hresult_text(hr));

  IShellItem* raw_item = nullptr;
  hr = dialog->GetResult(&raw_item);
  if (FAILED(hr)) return std::unexpected(hresult_text(hr));
  const unique_com<IShellItem> item(raw_item);

  PWSTR raw_path = nullptr;
  hr = item->GetDisplayName(SIGDN_FILESYSPATH, &raw_path);
  // Takes ownership before the check, so the string is freed on both ways out; it is read only
  // after the check, when it is known to be set.
  const unique_cotaskmem<wchar_t> path(raw_path);
  if (FAILED(hr)) return std::unexpected(hresult_text(hr));
  return std::optional<std::filesystem::path>(std::filesystem::path(std::wstring(path.get())));
}

}  // namespace ks
