#include "settings/registry.h"

#include "save/system_error.h"
#include "save/win/win_text.h"

#include <QStringList>
#include <windows.h>

namespace {

ERegistryException valueError(const char* what, const QString& name, const QString& why)
{
    return ERegistryException(QStringLiteral("レジストリの値 \"%1\" を%2（%3）")
                                  .arg(name, QString::fromUtf8(what), why)
                                  .toStdString());
}

// No key open, and why the last open failed when the system said.
QString notOpen(const QString& failure)
{
    const QString text = QStringLiteral("キーが開かれていません");
    return failure.isEmpty() ? text : text + QStringLiteral(": ") + failure;
}

} // namespace

bool TRegistry::OpenKey(const QString& key, bool canCreate) noexcept
{
    try {
        // A key with a leading backslash, or with none open, starts at the root; else at the open key.
        const bool fromRoot = key.startsWith(u'\\') || !open_;
        QString relative = key;
        while (relative.startsWith(u'\\'))
            relative.remove(0, 1);
        while (relative.endsWith(u'\\'))
            relative.chop(1);
        const QString path = fromRoot || path_.isEmpty() ? relative : path_ + u'\\' + relative;
        if (relative.isEmpty() || relative.split(u'\\').contains(QString())) {
            CloseKey();
            return false;
        }
        CloseKey();
        failure_.clear();
        const std::string name = ToCodePage932(path);
        HKEY opened = nullptr;
        const LONG status = canCreate ? RegCreateKeyExA(RootKey, name.c_str(), 0, nullptr,
                                REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &opened, nullptr)
                                      : RegOpenKeyExA(RootKey, name.c_str(), 0, KEY_ALL_ACCESS, &opened);
        if (status != ERROR_SUCCESS) {
            // Without administrator rights HKEY_LOCAL_MACHINE gives access denied; say so on the write.
            failure_ = SystemErrorText(int(status));
            return false;
        }
        key_ = opened;
        open_ = true;
        path_ = path;
        return true;
    } catch (...) {
        CloseKey();
        return false;
    }
}

std::int32_t TRegistry::ReadInteger(const QString& name) const
{
    if (!open_)
        throw valueError("読み取れません", name, notOpen(failure_));
    DWORD type = 0;
    std::int32_t value = 0;
    DWORD size = sizeof value;
    const LONG status = RegQueryValueExA(
        key_, ToCodePage932(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (status == ERROR_FILE_NOT_FOUND)
        throw valueError("読み取れません", name, QStringLiteral("値がありません"));
    if (status == ERROR_MORE_DATA || (status == ERROR_SUCCESS && (type != REG_DWORD || size != sizeof value)))
        throw valueError("読み取れません", name, QStringLiteral("4 バイトの REG_DWORD ではありません"));
    if (status != ERROR_SUCCESS)
        throw valueError("読み取れません", name, SystemErrorText(int(status)));
    return value;
}

void TRegistry::WriteInteger(const QString& name, std::int32_t value)
{
    if (!open_)
        throw valueError("書き込めません", name, notOpen(failure_));
    const LONG status = RegSetValueExA(
        key_, ToCodePage932(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    if (status != ERROR_SUCCESS)
        throw valueError("書き込めません", name, SystemErrorText(int(status)));
}

void TRegistry::WriteIntegers(std::initializer_list<std::pair<QString, std::int32_t>> values)
{
    for (const auto& [name, value] : values)
        WriteInteger(name, value);
}

void TRegistry::CloseKey() noexcept
{
    if (key_)
        RegCloseKey(key_);
    key_ = nullptr;
    open_ = false;
    path_.clear();
}
