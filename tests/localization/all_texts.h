// Includes every texts header of src/localization/texts/ that exists, so that the catalogue
// test sees all their texts. The names follow the rule of localization/text.h:
// <feature>_texts.h and <feature>_texts_2.h to <feature>_texts_5.h. Generated list; keep it in
// step with kTextHeaderFeatures in catalogue_test.cpp.
#pragma once

#if __has_include("localization/texts/app_texts.h")
#include "localization/texts/app_texts.h"
#endif
#if __has_include("localization/texts/app_texts_2.h")
#include "localization/texts/app_texts_2.h"
#endif
#if __has_include("localization/texts/app_texts_3.h")
#include "localization/texts/app_texts_3.h"
#endif
#if __has_include("localization/texts/app_texts_4.h")
#include "localization/texts/app_texts_4.h"
#endif
#if __has_include("localization/texts/app_texts_5.h")
#include "localization/texts/app_texts_5.h"
#endif
#if __has_include("localization/texts/core_texts.h")
#include "localization/texts/core_texts.h"
#endif
#if __has_include("localization/texts/core_texts_2.h")
#include "localization/texts/core_texts_2.h"
#endif
#if __has_include("localization/texts/core_texts_3.h")
#include "localization/texts/core_texts_3.h"
#endif
#if __has_include("localization/texts/core_texts_4.h")
#include "localization/texts/core_texts_4.h"
#endif
#if __has_include("localization/texts/core_texts_5.h")
#include "localization/texts/core_texts_5.h"
#endif
#if __has_include("localization/texts/localization_texts.h")
#include "localization/texts/localization_texts.h"
#endif
#if __has_include("localization/texts/localization_texts_2.h")
#include "localization/texts/localization_texts_2.h"
#endif
#if __has_include("localization/texts/localization_texts_3.h")
#include "localization/texts/localization_texts_3.h"
#endif
#if __has_include("localization/texts/localization_texts_4.h")
#include "localization/texts/localization_texts_4.h"
#endif
#if __has_include("localization/texts/localization_texts_5.h")
#include "localization/texts/localization_texts_5.h"
#endif
#if __has_include("localization/texts/settings_texts.h")
#include "localization/texts/settings_texts.h"
#endif
#if __has_include("localization/texts/settings_texts_2.h")
#include "localization/texts/settings_texts_2.h"
#endif
#if __has_include("localization/texts/settings_texts_3.h")
#include "localization/texts/settings_texts_3.h"
#endif
#if __has_include("localization/texts/settings_texts_4.h")
#include "localization/texts/settings_texts_4.h"
#endif
#if __has_include("localization/texts/settings_texts_5.h")
#include "localization/texts/settings_texts_5.h"
#endif
#if __has_include("localization/texts/database_texts.h")
#include "localization/texts/database_texts.h"
#endif
#if __has_include("localization/texts/database_texts_2.h")
#include "localization/texts/database_texts_2.h"
#endif
#if __has_include("localization/texts/database_texts_3.h")
#include "localization/texts/database_texts_3.h"
#endif
#if __has_include("localization/texts/database_texts_4.h")
#include "localization/texts/database_texts_4.h"
#endif
#if __has_include("localization/texts/database_texts_5.h")
#include "localization/texts/database_texts_5.h"
#endif
#if __has_include("localization/texts/ledger_texts.h")
#include "localization/texts/ledger_texts.h"
#endif
#if __has_include("localization/texts/ledger_texts_2.h")
#include "localization/texts/ledger_texts_2.h"
#endif
#if __has_include("localization/texts/ledger_texts_3.h")
#include "localization/texts/ledger_texts_3.h"
#endif
#if __has_include("localization/texts/ledger_texts_4.h")
#include "localization/texts/ledger_texts_4.h"
#endif
#if __has_include("localization/texts/ledger_texts_5.h")
#include "localization/texts/ledger_texts_5.h"
#endif
#if __has_include("localization/texts/authentication_texts.h")
#include "localization/texts/authentication_texts.h"
#endif
#if __has_include("localization/texts/authentication_texts_2.h")
#include "localization/texts/authentication_texts_2.h"
#endif
#if __has_include("localization/texts/authentication_texts_3.h")
#include "localization/texts/authentication_texts_3.h"
#endif
#if __has_include("localization/texts/authentication_texts_4.h")
#include "localization/texts/authentication_texts_4.h"
#endif
#if __has_include("localization/texts/authentication_texts_5.h")
#include "localization/texts/authentication_texts_5.h"
#endif
#if __has_include("localization/texts/businesses_texts.h")
#include "localization/texts/businesses_texts.h"
#endif
#if __has_include("localization/texts/businesses_texts_2.h")
#include "localization/texts/businesses_texts_2.h"
#endif
#if __has_include("localization/texts/businesses_texts_3.h")
#include "localization/texts/businesses_texts_3.h"
#endif
#if __has_include("localization/texts/businesses_texts_4.h")
#include "localization/texts/businesses_texts_4.h"
#endif
#if __has_include("localization/texts/businesses_texts_5.h")
#include "localization/texts/businesses_texts_5.h"
#endif
#if __has_include("localization/texts/administration_texts.h")
#include "localization/texts/administration_texts.h"
#endif
#if __has_include("localization/texts/administration_texts_2.h")
#include "localization/texts/administration_texts_2.h"
#endif
#if __has_include("localization/texts/administration_texts_3.h")
#include "localization/texts/administration_texts_3.h"
#endif
#if __has_include("localization/texts/administration_texts_4.h")
#include "localization/texts/administration_texts_4.h"
#endif
#if __has_include("localization/texts/administration_texts_5.h")
#include "localization/texts/administration_texts_5.h"
#endif
#if __has_include("localization/texts/onboarding_texts.h")
#include "localization/texts/onboarding_texts.h"
#endif
#if __has_include("localization/texts/onboarding_texts_2.h")
#include "localization/texts/onboarding_texts_2.h"
#endif
#if __has_include("localization/texts/onboarding_texts_3.h")
#include "localization/texts/onboarding_texts_3.h"
#endif
#if __has_include("localization/texts/onboarding_texts_4.h")
#include "localization/texts/onboarding_texts_4.h"
#endif
#if __has_include("localization/texts/onboarding_texts_5.h")
#include "localization/texts/onboarding_texts_5.h"
#endif
#if __has_include("localization/texts/invoicing_texts.h")
#include "localization/texts/invoicing_texts.h"
#endif
#if __has_include("localization/texts/invoicing_texts_2.h")
#include "localization/texts/invoicing_texts_2.h"
#endif
#if __has_include("localization/texts/invoicing_texts_3.h")
#include "localization/texts/invoicing_texts_3.h"
#endif
#if __has_include("localization/texts/invoicing_texts_4.h")
#include "localization/texts/invoicing_texts_4.h"
#endif
#if __has_include("localization/texts/invoicing_texts_5.h")
#include "localization/texts/invoicing_texts_5.h"
#endif
#if __has_include("localization/texts/dashboard_texts.h")
#include "localization/texts/dashboard_texts.h"
#endif
#if __has_include("localization/texts/dashboard_texts_2.h")
#include "localization/texts/dashboard_texts_2.h"
#endif
#if __has_include("localization/texts/dashboard_texts_3.h")
#include "localization/texts/dashboard_texts_3.h"
#endif
#if __has_include("localization/texts/dashboard_texts_4.h")
#include "localization/texts/dashboard_texts_4.h"
#endif
#if __has_include("localization/texts/dashboard_texts_5.h")
#include "localization/texts/dashboard_texts_5.h"
#endif
#if __has_include("localization/texts/reports_texts.h")
#include "localization/texts/reports_texts.h"
#endif
#if __has_include("localization/texts/reports_texts_2.h")
#include "localization/texts/reports_texts_2.h"
#endif
#if __has_include("localization/texts/reports_texts_3.h")
#include "localization/texts/reports_texts_3.h"
#endif
#if __has_include("localization/texts/reports_texts_4.h")
#include "localization/texts/reports_texts_4.h"
#endif
#if __has_include("localization/texts/reports_texts_5.h")
#include "localization/texts/reports_texts_5.h"
#endif
#if __has_include("localization/texts/accounting_texts.h")
#include "localization/texts/accounting_texts.h"
#endif
#if __has_include("localization/texts/accounting_texts_2.h")
#include "localization/texts/accounting_texts_2.h"
#endif
#if __has_include("localization/texts/accounting_texts_3.h")
#include "localization/texts/accounting_texts_3.h"
#endif
#if __has_include("localization/texts/accounting_texts_4.h")
#include "localization/texts/accounting_texts_4.h"
#endif
#if __has_include("localization/texts/accounting_texts_5.h")
#include "localization/texts/accounting_texts_5.h"
#endif
#if __has_include("localization/texts/sync_texts.h")
#include "localization/texts/sync_texts.h"
#endif
#if __has_include("localization/texts/sync_texts_2.h")
#include "localization/texts/sync_texts_2.h"
#endif
#if __has_include("localization/texts/sync_texts_3.h")
#include "localization/texts/sync_texts_3.h"
#endif
#if __has_include("localization/texts/sync_texts_4.h")
#include "localization/texts/sync_texts_4.h"
#endif
#if __has_include("localization/texts/sync_texts_5.h")
#include "localization/texts/sync_texts_5.h"
#endif
#if __has_include("localization/texts/backup_texts.h")
#include "localization/texts/backup_texts.h"
#endif
#if __has_include("localization/texts/backup_texts_2.h")
#include "localization/texts/backup_texts_2.h"
#endif
#if __has_include("localization/texts/backup_texts_3.h")
#include "localization/texts/backup_texts_3.h"
#endif
#if __has_include("localization/texts/backup_texts_4.h")
#include "localization/texts/backup_texts_4.h"
#endif
#if __has_include("localization/texts/backup_texts_5.h")
#include "localization/texts/backup_texts_5.h"
#endif
#if __has_include("localization/texts/security_texts.h")
#include "localization/texts/security_texts.h"
#endif
#if __has_include("localization/texts/security_texts_2.h")
#include "localization/texts/security_texts_2.h"
#endif
#if __has_include("localization/texts/security_texts_3.h")
#include "localization/texts/security_texts_3.h"
#endif
#if __has_include("localization/texts/security_texts_4.h")
#include "localization/texts/security_texts_4.h"
#endif
#if __has_include("localization/texts/security_texts_5.h")
#include "localization/texts/security_texts_5.h"
#endif
#if __has_include("localization/texts/runner_texts.h")
#include "localization/texts/runner_texts.h"
#endif
#if __has_include("localization/texts/runner_texts_2.h")
#include "localization/texts/runner_texts_2.h"
#endif
#if __has_include("localization/texts/runner_texts_3.h")
#include "localization/texts/runner_texts_3.h"
#endif
#if __has_include("localization/texts/runner_texts_4.h")
#include "localization/texts/runner_texts_4.h"
#endif
#if __has_include("localization/texts/runner_texts_5.h")
#include "localization/texts/runner_texts_5.h"
#endif
