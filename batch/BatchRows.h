#pragma once

#include "domains/DomainListModel.h"
#include "lookup/Answer.h"

#include <QByteArrayView>
#include <QString>

#include <vector>

class ImportLines;

// The rows of a batch run, made from the input's lines as a script author expects: blanks
// around a line dropped and blank lines skipped, a web address cut to its host, a line that
// cannot be a host name kept (so that it has its place in the output) but never asked, and a
// domain that occurs several times asked once. Each row keeps its place in the output; the
// distinct domains to ask make the list the run goes over.
class BatchRows
{
public:
    // Cleans the lines, whose text must stay until this returns. False when the list cannot
    // hold them (the import's own limit).
    bool read(const ImportLines &lines);

    // Output rows, 1 to count().
    int count() const { return static_cast<int>(m_rows.size()); }
    // The row's domain as the output shows it (for an invalid line, the line without its
    // blanks around it).
    QByteArrayView domain(int row) const;
    // The position of the row's domain among the distinct domains, or 0 for an invalid line.
    int askedPosition(int row) const { return m_rows[size_t(row - 1)].asked; }
    InvalidReason invalidReason(int row) const { return m_rows[size_t(row - 1)].invalid; }

    // The distinct valid domains, 1 to askedCount(), in the order they first occur: what a run
    // asks.
    int askedCount() const { return m_asked.count(); }
    QByteArrayView askedDomain(int position) const
    {
        return m_asked.row(position).utf8(Column::ym);
    }

    // What the cleaning did: blank lines skipped, invalid lines, lines whose domain came before.
    int skipped() const { return m_skipped; }
    int invalid() const { return m_invalid; }
    int merged() const { return m_merged; }

    // The host a line asks for, or the reason it cannot be one. The line as read, blanks
    // around it included; a web address ("http://host:port/path") gives its host.
    static InvalidReason hostOf(QStringView line, QString &host);

private:
    struct Row
    {
        int asked = 0; // position in m_asked; 0: invalid
        InvalidReason invalid = InvalidReason::None;
        int text = -1; // index into m_invalidTexts for an invalid line
    };

    std::vector<Row> m_rows;
    std::vector<QByteArray> m_invalidTexts;
    // Kept as the list keeps its rows: a million domains in a few bytes each beyond their text.
    DomainListModel m_asked;
    int m_skipped = 0;
    int m_invalid = 0;
    int m_merged = 0;
};
