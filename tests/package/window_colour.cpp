// Looks at a window on the X display from outside, as a user sees it:
//   window_colour WINDOW-ID X Y [PNG]
// Prints the colour of the window's pixel at X,Y (window coordinates) as #rrggbb, and saves what
// it saw as PNG when asked. The package check reads from it that the installed program's skin
// was applied.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool ok = arguments.size() == 4 || arguments.size() == 5;
    bool okX = false;
    bool okY = false;
    const WId window = ok ? arguments.at(1).toULongLong(&ok, 0) : 0;
    const int x = ok ? arguments.at(2).toInt(&okX) : 0;
    const int y = ok ? arguments.at(3).toInt(&okY) : 0;
    if (!ok || !okX || !okY) {
        std::fprintf(stderr, "usage: window_colour WINDOW-ID X Y [PNG]\n");
        return 2;
    }
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
    if (image.isNull() || !image.valid(x, y)) {
        std::fprintf(stderr, "window_colour: cannot read that pixel of window %s\n", argv[1]);
        return 1;
    }
    if (arguments.size() == 5 && !image.save(arguments.at(4)))
        std::fprintf(stderr, "window_colour: cannot save %s\n", argv[4]);
    QTextStream(stdout) << u"#%1\n"_s.arg(qulonglong(image.pixel(x, y) & 0xffffff), 6, 16,
                                          QChar(u'0'));
    return 0;
}
