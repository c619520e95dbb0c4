/*
 * Compares a SID's text with three fixed ones and maps the resulting account to its Windows name;
 * whatever matches none of them counts as an ordinary user.
 */
#include "core/account.h"

namespace ks {

Account account_of(std::string_view user_sid) {
  // The empty test comes first, since reading the first character of an empty view is undefined.
  if (user_sid.empty() || (user_sid[0] != 'S' && user_sid[0] != 's')) return Account::user;
  // The whole SID must match: S-1-5-180 or S-1-5-18-1 are not LocalSystem.
  const std::string_view rest = user_sid.substr(1);
  if (rest == "-1-5-18") return Account::local_system;
  if (rest == "-1-5-19") return Account::local_service;
  if (rest == "-1-5-20") return Account::network_service;
  return Account::user;
}

std::string_view account_name(Account account) {
  switch (account) {
    case Account::local_system: return "SYSTEM";
    case Account::local_service: return "LOCAL SERVICE";
    case Account::network_service: return "NETWORK SERVICE";
    case Account::user: break;
  }
  return {};
}

}  // namespace ks
