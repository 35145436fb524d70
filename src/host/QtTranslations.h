#pragma once

#include <QCoreApplication>

namespace varnok {

// Qt's own texts (standard buttons, the folder chooser) in Traditional
// Chinese, as the window's own captions are; false when Qt's translations
// are not installed.
bool loadQtTranslations(QCoreApplication& app);

}  // namespace varnok
