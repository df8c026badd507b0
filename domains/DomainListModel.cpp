#include "domains/DomainListModel.h"

#include "domains/Columns.h"

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

#include <new>
#include <type_traits>

DomainListModel::DomainListModel(QObject *parent) : QAbstractTableModel(parent) {}

int DomainListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int DomainListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant DomainListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= count())
        return {};
    const auto column = static_cast<Column>(index.column());
    if (column == Column::bh)
        return QString::number(index.row() + 1);
    // The columns are far narrower than this; a longer text (an imported file of one huge
    // line) would make every repaint decode and measure all of it.
    constexpr qsizetype kShownChars = 1000;
    return m_rows[index.row()].textStart(column, kShownChars);
}

QVariant DomainListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return kColumns[section].header.toString();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags DomainListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool DomainListModel::AppendRow(QStringView domain)
{
    if (m_rows.size() >= std::size_t(kMaxRows))
        return false;
    // Built and given room first, so that running out of memory changes nothing.
    DomainRow added(domain);
    m_rows.reserve(m_rows.size() + 1);
    const int row = count();
    beginInsertRows({}, row, row);
    m_rows.push_back(std::move(added));
    endInsertRows();
    return true;
}

namespace {

// Storage for the rows of one import, on huge pages where the system offers them: a million
// rows then cost a handful of page faults instead of thousands.
char *allocateRowStorage(qsizetype bytes)
{
#ifdef Q_OS_LINUX
    constexpr std::size_t kHugePage = 2 * 1024 * 1024;
    const std::size_t size =
        (static_cast<std::size_t>(bytes) + kHugePage - 1) / kHugePage * kHugePage;
    auto *storage = static_cast<char *>(std::aligned_alloc(kHugePage, size));
    if (storage)
        ::madvise(storage, size, MADV_HUGEPAGE);
    else
        storage = static_cast<char *>(std::malloc(static_cast<std::size_t>(bytes)));
    return storage;
#else
    return static_cast<char *>(std::malloc(static_cast<std::size_t>(bytes)));
#endif
}

qsizetype textSize(const ImportLines &lines)
{
    return lines.textSize();
}

qsizetype textSize(const QList<QByteArrayView> &lines)
{
    qsizetype size = 0;
    for (QByteArrayView line : lines)
        size += line.size();
    return size;
}

} // namespace

qint64 DomainListModel::bytesToAppend(qsizetype rows, qsizetype textBytes) const
{
    // Each placed row is its text behind three lengths of at most ten bytes each, evened up;
    // the table grows by moving into a new block while the old one is still there.
    const qint64 storage = textBytes + qint64(rows) * (3 * 10 + 1);
    const qint64 table = qint64(sizeof(DomainRow)) * (2 * qint64(m_rows.size()) + rows);
    return storage + table;
}

template<class List> bool DomainListModel::appendAll(const List &domains)
{
    if (domains.isEmpty())
        return true;
    if (domains.size() > kMaxRows - qsizetype(m_rows.size()))
        return false;
    // Everything that allocates happens before the insertion begins, so that running out of
    // memory leaves the list and its views as they were.
    std::vector<DomainRow> converted;
    std::unique_ptr<char, FreeStorage> storage;
    [[maybe_unused]] qsizetype storageSize = 0;
    if constexpr (std::is_same_v<typename List::value_type, QByteArrayView>) {
        // The rows of an import are placed one after another in one piece of storage, sized
        // from the text's length so that the lines are walked once, as they are placed. What
        // is left over at the end is never touched, so it takes no memory.
        storageSize = DomainRow::placedSizeAtMost(domains.size(), textSize(domains));
        if (storageSize > 0) {
            storage.reset(allocateRowStorage(storageSize));
            if (!storage)
                throw std::bad_alloc();
        }
        m_storage.reserve(m_storage.size() + 1);
    } else {
        converted.reserve(domains.size());
        for (const auto &domain : domains)
            converted.emplace_back(QStringView(domain));
    }
    m_rows.reserve(m_rows.size() + domains.size());

    const int first = count();
    beginInsertRows({}, first, first + static_cast<int>(domains.size()) - 1);
    if constexpr (std::is_same_v<typename List::value_type, QByteArrayView>) {
        char *at = storage.get();
        for (QByteArrayView domain : domains)
            m_rows.push_back(DomainRow::placedAt(at, domain));
        Q_ASSERT(at <= storage.get() + storageSize);
        if (storage)
            m_storage.push_back(std::move(storage));
    } else {
        for (DomainRow &row : converted)
            m_rows.push_back(std::move(row));
    }
    endInsertRows();
    return true;
}

bool DomainListModel::appendRows(const QStringList &domains)
{
    return appendAll(domains);
}

bool DomainListModel::appendUtf8Rows(const ImportLines &domains)
{
    return appendAll(domains);
}

bool DomainListModel::appendUtf8Rows(const QList<QByteArrayView> &domains)
{
    return appendAll(domains);
}

QString DomainListModel::cell(int position, Column column) const
{
    if (!isValidPosition(position))
        return {};
    if (column == Column::bh)
        return QString::number(position);
    return m_rows[position - 1].text(column);
}

void DomainListModel::setCell(int position, Column column, QStringView text)
{
    // The number follows the position and cannot be written.
    if (!isValidPosition(position) || column == Column::bh)
        return;
    m_rows[position - 1].setText(column, text);
    const QModelIndex changed = index(position - 1, static_cast<int>(column));
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
}

void DomainListModel::removeRowAt(int position)
{
    if (!isValidPosition(position))
        return;
    const int row = position - 1;
    beginRemoveRows({}, row, row);
    DomainRow::removeAt(m_rows, std::size_t(row));
    endRemoveRows();
    // Every row after the removed one now shows a number one smaller.
    if (row < count())
        Q_EMIT dataChanged(index(row, 0), index(count() - 1, 0), {Qt::DisplayRole});
}

void DomainListModel::clear()
{
    beginResetModel();
    std::vector<DomainRow>().swap(m_rows);
    m_storage.clear();
    endResetModel();
}
