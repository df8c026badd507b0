#include "domains/DomainListModel.h"

#include "domains/Columns.h"

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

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

void DomainListModel::AppendRow(QStringView domain)
{
    const int row = count();
    beginInsertRows({}, row, row);
    m_rows.emplace_back(QStringView(domain));
    endInsertRows();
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
    return storage;
#else
    return static_cast<char *>(std::malloc(static_cast<std::size_t>(bytes)));
#endif
}

} // namespace

template<class List> void DomainListModel::appendAll(const List &domains)
{
    if (domains.isEmpty())
        return;
    const int first = count();
    beginInsertRows({}, first, first + static_cast<int>(domains.size()) - 1);
    m_rows.reserve(m_rows.size() + domains.size());
    if constexpr (std::is_same_v<typename List::value_type, QByteArrayView>) {
        // The rows of an import are placed one after another in one piece of storage.
        qsizetype bytes = 0;
        for (QByteArrayView domain : domains)
            bytes += DomainRow::placedSize(domain);
        char *storage = bytes > 0 ? allocateRowStorage(bytes) : nullptr;
        if (storage) {
            m_storage.emplace_back(storage);
            for (QByteArrayView domain : domains) {
                m_rows.push_back(DomainRow::placedAt(storage, domain));
                storage += DomainRow::placedSize(domain);
            }
        } else {
            for (QByteArrayView domain : domains)
                m_rows.push_back(DomainRow::fromUtf8(domain));
        }
    } else {
        for (const auto &domain : domains)
            m_rows.emplace_back(QStringView(domain));
    }
    endInsertRows();
}

void DomainListModel::appendRows(const QStringList &domains)
{
    appendAll(domains);
}

void DomainListModel::appendUtf8Rows(const ImportLines &domains)
{
    appendAll(domains);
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
    m_rows.erase(m_rows.begin() + row);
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
