/*
 * Turns two build macros, which must be string literals for QStringLiteral, into paths.
 */
#include "support/test_paths.h"

namespace quenvar::testing {

QString buildDir() { return QStringLiteral(QUENVAR_BUILD_DIR); }
QString sourceDir() { return QStringLiteral(QUENVAR_SOURCE_DIR); }

}  // namespace quenvar::testing
