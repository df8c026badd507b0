#pragma once

// Running a batch-mode program as a user runs it from a shell on a server, and reading what it
// wrote.
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

struct Finished
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// The environment of a shell on a server: no display and no Qt platform; the lookup site set
// as a user sets it.
inline QProcessEnvironment headless(const QString &lookupHost)
{
    using namespace Qt::StringLiterals;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        env.remove(name);
    env.insert(u"BEIAN_LOOKUP_HOST"_s, lookupHost);
    return env;
}

inline Finished finish(QProcess &program)
{
    using namespace Qt::StringLiterals;
    Finished result;
    if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit)
        return result;
    result.status = program.exitCode();
    result.out = program.readAllStandardOutput();
    result.err = program.readAllStandardError();
    return result;
}

// The rows of a csv file as Python's csv module reads them, in the given encoding.
inline QList<QStringList> csvRows(const QString &path,
                                  const QString &encoding = QStringLiteral("utf-8-sig"))
{
    using namespace Qt::StringLiterals;
    QProcess python;
    python.start(u"python3"_s, {u"-c"_s,
                                u"import csv, json, sys\n"
                                u"with open(sys.argv[1], newline='', encoding=sys.argv[2]) "
                                u"as f:\n"
                                u"    print(json.dumps(list(csv.reader(f, strict=True))))"_s,
                                path, encoding});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {{u"(python3 failed)"_s, QString::fromUtf8(python.readAllStandardError())}};
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue &field : row.toArray())
            fields.append(field.toString());
        rows.append(fields);
    }
    return rows;
}

// The output with each answer's time (ISO 8601, UTC) replaced by "T", so that runs compare.
inline QString withoutTimes(const QByteArray &output)
{
    using namespace Qt::StringLiterals;
    static const QRegularExpression time(u"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ"_s);
    return QString::fromUtf8(output).replace(time, u"T"_s);
}
