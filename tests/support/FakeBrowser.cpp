#include "FakeBrowser.h"

#include <QFile>

using namespace Qt::StringLiterals;

FakeBrowser::FakeBrowser()
{
    install();
}

bool FakeBrowser::install(int exitStatus)
{
    QFile::remove(m_dir.filePath(u"opened.txt"_s));
    QFile script(m_dir.filePath(u"xdg-open"_s));
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Only shell built-ins: PATH holds nothing but this folder.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" +
                 QFile::encodeName(m_dir.filePath(u"opened.txt"_s)) + "\"\nexit " +
                 QByteArray::number(exitStatus) + '\n');
    script.close();
    return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool FakeBrowser::uninstall()
{
    return QFile::remove(m_dir.filePath(u"xdg-open"_s));
}

QString FakeBrowser::opened() const
{
    QFile file(m_dir.filePath(u"opened.txt"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
