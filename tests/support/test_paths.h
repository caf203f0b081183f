// Where the tests find the build tree and the sources.
#pragma once

#include <QString>

namespace quenvar::testing {

QString buildDir();
QString sourceDir();

}  // namespace quenvar::testing
