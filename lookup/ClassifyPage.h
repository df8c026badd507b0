#pragma once

#include "lookup/Answer.h"

#include <QString>
#include <QStringView>

// What a lookup page says about a domain: the text for the registration-number column and the
// text for the status column.
struct PageVerdict
{
    QString bei;
    QString zt;

    friend bool operator==(const PageVerdict &, const PageVerdict &) = default;
};

// Reads a lookup page by its fixed markers. The first rule that applies wins: "未备案"
// anywhere, then the grey colour of a deleted registration, then the number in the link to
// the registration details; a page without a usable number is "未知" with "查询错误".
PageVerdict ClassifyPage(QStringView page);

// The same reading as a typed answer, from which ClassifyPage's two texts are made.
Answer judgePage(QStringView page);
