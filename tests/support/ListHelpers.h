#pragma once

#include "domains/DomainListModel.h"

#include <QStringList>

// One column of the list, top to bottom.
inline QStringList columnTexts(const DomainListModel &list, Column column)
{
    QStringList texts;
    for (int position = 1; position <= list.count(); ++position)
        texts.append(list.cell(position, column));
    return texts;
}
