#pragma once

#include "domains/DomainRow.h"

#include <QStringView>

// The four columns of the domain list: key, header text and width in twips.
struct ColumnEntry
{
    Column key;
    QStringView keyName;
    QStringView header;
    int widthTwips;
};

inline constexpr ColumnEntry kColumns[kColumnCount] = {
    {Column::bh, u"bh", u"编号", 800},
    {Column::ym, u"ym", u"域名", 3000},
    {Column::bei, u"bei", u"备案号", 4000},
    {Column::zt, u"zt", u"查询状态", 1440},
};
