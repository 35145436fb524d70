#include "host/QtTranslations.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace varnok {

bool loadQtTranslations(QCoreApplication& app)
{
    // installTranslator takes no ownership, so the application is made the parent and deletes an
    // installed translator at its end. One that loaded nothing is deleted below instead of staying
    // until then.
    auto* translator = new QTranslator(&app);
    const bool loaded = translator->load(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan),
                                         QStringLiteral("qt"), QStringLiteral("_"),
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded)
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    return loaded;
}

}  // namespace varnok
