// The fixture of the accounting page tests: the application started over a real database file
// with the server business "b-1" selected (administration/screens/admin_screen_fixture.h), and the
// accounting endpoints of that business played by FakeAccountingServer on the same loopback
// server, with a small chart: the groups 1000 Assets and 4000 Income, the accounts 1101 Till and
// 4100 Sales under them.
#pragma once

#include "administration/screens/admin_screen_fixture.h"

#include <QComboBox>
#include <QStringList>

#include "accounting/fake_accounting_server.h"

namespace quenvar::testing {

class AccountingPageTest : public AdminScreenTest {
 protected:
  using F = FakeAccountingServer;

  AccountingPageTest() {
    books_.addAccount(F::account("g-1", "1000", "Assets", std::nullopt, true, "2500"));
    books_.addAccount(F::account("a-1", "1101", "Till", "g-1", false, "2500"));
    books_.addAccount(F::account("g-4", "4000", "Income", std::nullopt, true));
    books_.addAccount(F::account("a-4", "4100", "Sales", "g-4", false, "-2500"));
  }

  static QStringList itemsOf(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
  }

  FakeAccountingServer books_{server_, kBusinessId};
};

}  // namespace quenvar::testing
