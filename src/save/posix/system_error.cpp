/*
 * Words errno values for the player: a fixed Japanese text for the common ones, and the C
 * library's own text with the number for the rest.
 */
#include "save/system_error.h"

#include <cerrno>
#include <cstring>

namespace {

const char* japaneseText(int error)
{
    switch (error) {
    case ENOSPC: return "ディスクの空き領域が足りません";
    case EDQUOT: return "ディスクの使用量の上限を超えました";
    case EACCES:
    case EPERM: return "アクセスが許可されていません";
    case EROFS: return "読み取り専用のファイルシステムです";
    case ENAMETOOLONG: return "名前が長すぎます";
    case EISDIR: return "フォルダです";
    case EIO: return "入出力エラーが発生しました";
    case EBUSY:
    case ETXTBSY: return "他のプログラムが使用中です";
    case ENOENT: return "ファイルまたはフォルダがありません";
    case ENOTDIR: return "パスの途中がフォルダではありません";
    case EEXIST: return "同じ名前のものがすでにあります";
    case ELOOP: return "シンボリックリンクが多すぎます";
    case EFBIG: return "ファイルが大きすぎます";
    case EMFILE:
    case ENFILE: return "開いているファイルが多すぎます";
    case ENOMEM: return "メモリが足りません";
    // A FUSE file system whose program has gone away.
    case ENOTCONN: return "ファイルシステムとの接続が切れました";
    // Null sends SystemErrorText to its fallback.
    default: return nullptr;
    }
}

} // namespace

QString SystemErrorText(int error)
{
    if (const char* text = japaneseText(error))
        return QString::fromUtf8(text);
    // strerror answers in the locale's encoding, hence fromLocal8Bit, while the table above is
    // read as UTF-8.
    return QStringLiteral("%1（エラー番号 %2）").arg(QString::fromLocal8Bit(std::strerror(error))).arg(error);
}

int LastSystemError()
{
    // Must be called before any other library call, which could replace the value.
    return errno;
}
