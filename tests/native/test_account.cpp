#include <gtest/gtest.h>

#include "core/account.h"
#include "core/failure.h"

namespace ks {
namespace {

// Only the three accounts no user signs in to are refused, and only by their whole SID.
TEST(Account, OnlyTheThreeServiceAccountsAreNoUser) {
  const struct {
    const char* sid;
    Account account;
  } cases[] = {
      {"S-1-5-18", Account::local_system},
      {"s-1-5-18", Account::local_system},
      {"S-1-5-19", Account::local_service},
      {"S-1-5-20", Account::network_service},
      {"S-1-5-21-3623811015-3361044348-30300820-1013", Account::user},
      {"S-1-5-21-0-0-0-1000", Account::user},  // Wine's user
      {"S-1-12-1-2434525433-1326512391-2191648170-3209457157", Account::user},  // an Entra ID user
      {"S-1-5-180", Account::user},
      {"S-1-5-1", Account::user},
      {"S-1-5-18-1", Account::user},
      {"S-1-5-2", Account::user},
      {"S-1-5-20 ", Account::user},
      {" S-1-5-18", Account::user},
      {"X-1-5-18", Account::user},
      {"S-1-5-32-544", Account::user},  // the Administrators group is never a token's user; not a service
      {"", Account::user},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(account_of(c.sid), c.account) << c.sid;
    EXPECT_EQ(runs_for_a_user(account_of(c.sid)), c.account == Account::user) << c.sid;
  }
  EXPECT_EQ(account_name(Account::local_system), "SYSTEM");
  EXPECT_EQ(account_name(Account::local_service), "LOCAL SERVICE");
  EXPECT_EQ(account_name(Account::network_service), "NETWORK SERVICE");
}

// The refusal says, in each language and in the log, how a deployment runs the setup as the user.
TEST(Account, TheRefusalSaysHowToRunAsTheUser) {
  const Failure refused{Action::service_account, "SYSTEM (S-1-5-18)"};
  EXPECT_EQ(user_text(refused, Language::english),
            "This setup installs, updates and uninstalls for the user who runs it, but it was started as "
            "SYSTEM (S-1-5-18), an account no user signs in to. Nothing was changed. Run it as the user: in Intune, "
            "choose the install behavior \"User\"; in Configuration Manager, \"Install for user\"; run a scheduled "
            "task as the user.");
  EXPECT_EQ(user_text(refused),
            "Bu kurulum, kendisini çalıştıran kullanıcı için kurar, günceller ve kaldırır; ancak hiçbir kullanıcının "
            "oturum açmadığı SYSTEM (S-1-5-18) hesabıyla başlatıldı. Hiçbir şey değiştirilmedi. Kurulumu kullanıcının "
            "hesabıyla çalıştırın: Intune'da yükleme davranışı olarak \"User\", Configuration Manager'da "
            "\"Install for user\" seçin; zamanlanmış bir görevi kullanıcı olarak çalıştırın.");
  EXPECT_EQ(log_text(refused),
            "refused: this per-user setup was started as SYSTEM (S-1-5-18), an account no user signs in to; it must "
            "run as the user (Intune: install behavior \"User\"; Configuration Manager: \"Install for user\"; a "
            "scheduled task: run as the user)");
}

}  // namespace
}  // namespace ks
