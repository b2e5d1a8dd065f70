#include "forms/number_check.h"

#include "app/application.h"
#include "widgets/mask_edit.h"

namespace {

QString validRange(int largest)
{
    return QStringLiteral("有効値は（0～%1）です。").arg(largest);
}

} // namespace

void DescribeNumberField(TMaskEdit* field, int largest)
{
    field->setAccessibleDescription(validRange(largest));
}

void CheckNumberField(TMaskEdit* field, int largest)
{
    // A value read from the file that the user never changed goes back as it came.
    if (!field->Edited())
        return;
    const std::int32_t value = StrToInt(Trim(field->Text()));
    if (value < 0 || value > largest) {
        Application->MessageBox(QStringLiteral("値が無効です。") + validRange(largest),
            QStringLiteral("入力確認"), MB_ICONINFORMATION);
        field->SetText(QStringLiteral("0"));
    }
}
