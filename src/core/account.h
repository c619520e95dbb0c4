#pragma once
// Whose account a setup runs as, told from the string form of its token's user
// SID. A per-user setup installs into its account's profile and hive: run as
// an account that no user signs in to, it would install where no one sees it.
#include <cstdint>
#include <string_view>

namespace ks {

enum class Account : std::uint8_t {
  user,             // any account that is not one of the three below
  local_system,     // S-1-5-18
  local_service,    // S-1-5-19
  network_service,  // S-1-5-20
};

// The account of a SID in string form ("S-1-5-18"); the letter S in either case.
[[nodiscard]] Account account_of(std::string_view user_sid);

// A per-user setup may install, update and uninstall only for a user.
[[nodiscard]] constexpr bool runs_for_a_user(Account account) { return account == Account::user; }

// The name Windows gives the account in English ("SYSTEM"); empty for a user.
[[nodiscard]] std::string_view account_name(Account account);

}  // namespace ks
