#include "forms/rewrite_run.h"

#include <QFileInfo>

#include "forms/unit8.h"
#include "platform/application.h"

void RewriteRun(TForm8& form)
{
    // Outside every guarded section: a failure here ends the click through the error display.
    const std::uint8_t hpKey = std::uint8_t(StrToInt(Trim(form.MaskEdit1->Text())));
    const std::uint8_t maxHpKey = std::uint8_t(StrToInt(Trim(form.MaskEdit2->Text())));
    (void)hpKey;
    (void)maxHpKey;

    const QString fileName = form.OpenDialog1.FileName;
    if (fileName.isEmpty() || !QFileInfo::exists(fileName)) {
        Application->MessageBox(QStringLiteral("指定されたファイルが存在しません。"),
                                QStringLiteral("ファイルＩ／Ｏエラー"), MB_ICONERROR);
        return;
    }
}
