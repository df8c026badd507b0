#pragma once

#include "domains/DomainRow.h"
#include "domains/ImportReader.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

// The one store of domain rows that the list shows. Positions are 1-based, as every list
// operation counts them; the number column is derived from the position, so removing a row
// renumbers the rest without touching them.
class DomainListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DomainListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Positions are ints, as the views count rows; the list never grows past them.
    static constexpr qsizetype kMaxRows = std::numeric_limits<int>::max();

    int count() const { return static_cast<int>(m_rows.size()); }
    // The bytes that appending rows (with textBytes of UTF-8 in all) takes at most: their
    // storage and their place in the row table (which moves whole when it grows).
    qint64 bytesToAppend(qsizetype rows, qsizetype textBytes) const;

    // Appends one row: the domain exactly as given, number and result cells empty. False, and
    // nothing added, when the list is full.
    bool AppendRow(QStringView domain);
    // Appends many rows with a single insertion, so the view lays itself out once. All or
    // nothing: false when they would not fit in kMaxRows; when memory runs out, std::bad_alloc
    // is thrown and the list is as it was.
    bool appendRows(const QStringList &domains);
    // The same from lines of valid UTF-8, as the import reads them: no conversion per row.
    bool appendUtf8Rows(const ImportLines &domains);
    bool appendUtf8Rows(const QList<QByteArrayView> &domains);

    QString cell(int position, Column column) const;
    void setCell(int position, Column column, QStringView text);

    void removeRowAt(int position);
    void clear();

    // The row at a 1-based position, for readers that walk the whole list.
    const DomainRow &row(int position) const { return m_rows[position - 1]; }

private:
    template<class List> bool appendAll(const List &domains);
    bool isValidPosition(int position) const { return position >= 1 && position <= count(); }

    struct FreeStorage
    {
        void operator()(char *storage) const { std::free(storage); }
    };

    // The storage that imported rows are placed in, freed when the list is cleared. Declared
    // before the rows, so the rows are gone before it is.
    std::vector<std::unique_ptr<char, FreeStorage>> m_storage;
    std::vector<DomainRow> m_rows;
};
