#pragma once

#include <QStringView>

// The main window as static data: the window, its controls, the status-bar panels and the
// menus. Geometry is in twips, as the layout was drawn; twipsToPixels turns it into logical
// pixels (15 twips to the pixel at 96 dots per inch).
namespace Form1Description {

constexpr int twipsToPixels(int twips)
{
    return (twips + 7) / 15;
}

inline constexpr QStringView kCaption = u"Korvane域名备案批量查询器";
inline constexpr int kClientWidthTwips = 12765;
inline constexpr int kClientHeightTwips = 8955;

enum class Kind { CommandButton, ListView, StatusBar, CommonDialog };

struct Control
{
    QStringView name;
    int index; // place in a control array, -1 for a single control
    Kind kind;
    QStringView caption;
    int left, top, width, height; // twips
    int tab;                      // place in the tab order, -1 for none
    bool enabled;
};

// In the order of creation.
inline constexpr Control kControls[] = {
    {u"CommonDialog2", -1, Kind::CommonDialog, u"", 0, 0, 0, 0, -1, true},
    {u"Command2", -1, Kind::CommandButton, u"批量查询", 2760, 7440, 1215, 615, 6, false},
    {u"CommonDialog1", -1, Kind::CommonDialog, u"", 0, 0, 0, 0, -1, true},
    {u"Command1", 4, Kind::CommandButton, u"官方论坛", 11400, 7440, 1215, 615, 5, true},
    {u"s1", -1, Kind::StatusBar, u"", 0, 8415, 12765, 540, 4, true},
    {u"Command1", 3, Kind::CommandButton, u"导出数据", 4080, 7440, 1215, 615, 3, false},
    {u"Command1", 2, Kind::CommandButton, u"批量导入", 1440, 7440, 1215, 615, 2, false},
    {u"Command1", 0, Kind::CommandButton, u"单个添加", 120, 7440, 1215, 615, 1, false},
    {u"ListView1", -1, Kind::ListView, u"", 120, 120, 12495, 7215, 0, true},
};

struct Panel
{
    QStringView text;
    int widthTwips;
    int minWidthTwips;
};

// Status-bar panels of s1, panel 1 first.
inline constexpr Panel kPanels[] = {
    {u"运行提示：", 1440, 1440},
    {u"正在检测是否有最新版本..", 8370, 1440},
    {u"", 1440, 1440},
    {u"Korvane出品", 1440, 1440},
};

struct Menu
{
    QStringView name;
    QStringView caption; // "-" makes a separator
    QStringView parent;  // empty for a menu of the menu bar
    bool visible;
};

// Children directly follow their parent.
inline constexpr Menu kMenus[] = {
    {u"menu", u"程序菜单", u"", true}, {u"sm", u"软件说明", u"menu", true},
    {u"x1", u"-", u"menu", true},      {u"endd", u"退出软件", u"menu", true},
    {u"caozuo", u"操作", u"", false},  {u"cxym", u"查询域名", u"caozuo", true},
    {u"x3", u"-", u"caozuo", true},    {u"del", u"删除域名", u"caozuo", true},
    {u"x4", u"-", u"caozuo", true},    {u"clear", u"清空列表", u"caozuo", true},
};

} // namespace Form1Description
