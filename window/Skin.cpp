/*
 * Loads the skin file as the application's style sheet; if opening or reading fails, the look
 * stays unchanged and -1 returns.
 */
#include "window/Skin.h"

#include <QApplication>
#include <QFile>

int SkinH_AttachEx(const QString &skinFile, const QString &)
{
    QFile file(skinFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray sheet = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return -1;
    qApp->setStyleSheet(QString::fromUtf8(sheet));
    return 0;
}
