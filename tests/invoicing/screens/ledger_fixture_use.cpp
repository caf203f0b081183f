// The ledger screens' fixture (a started application over a real database file with one
// device-mode business) serves the invoicing screens too; it is compiled into this program here.
#include "ledger/screens/ledger_fixture.cpp"  // NOLINT(bugprone-suspicious-include)
