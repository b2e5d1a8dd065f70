/*
 * Supplies the one wording used for anything that is not a regular file.
 */
#include "save/read_only_file.h"

QString NotRegularFileText()
{
    return QStringLiteral("通常のファイルではありません");
}
