#include "app/Form1.h"
#include "platform/ChineseUi.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(BEIAN_APP_ID));
    installChineseTranslations(app);

    Form1 form;
    form.Form_Load();
    return app.exec();
}
