// Writes the program's picture as the PNG files of the hicolor icon theme:
//   varnok-make-icons FOLDER  ->  FOLDER/NxN/apps/varnok.png
#include "widgets/CameraPicture.h"

#include <QDir>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: varnok-make-icons FOLDER\n");
        return 2;
    }
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/%1x%1/apps").arg(size);
        if (!QDir().mkpath(folder) || !varnok::cameraPicture(size).save(folder + QStringLiteral("/varnok.png"))) {
            std::fprintf(stderr, "varnok-make-icons: cannot write %s\n", folder.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
