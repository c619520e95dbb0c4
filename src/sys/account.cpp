#include "sys/account.h"

#include <windows.h>
#include <sddl.h>

#include <vector>

#include "core/wide.h"
#include "sys/error_text.h"
#include "sys/handle.h"

namespace ks {

std::expected<std::string, SystemCause> process_user_sid() {
  HANDLE opened = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return std::unexpected(last_os_cause());
  const unique_handle token{opened};
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return std::unexpected(last_os_cause());
  std::vector<unsigned char> buffer(size);
  if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return std::unexpected(last_os_cause());
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid, &text))
    return std::unexpected(last_os_cause());
  const unique_localmem<wchar_t> owned{text};
  return from_wide(owned.get());
}

}  // namespace ks
