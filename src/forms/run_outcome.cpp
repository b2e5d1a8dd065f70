/*
 * Maps a run's outcome to its message; NotFound shares the last return with any value that has no
 * case.
 */
#include "forms/run_outcome.h"

QString MessageOf(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Error: return QStringLiteral("書き換え処理でエラーが発生しました。");
    case RunOutcome::Aborted: return QStringLiteral("書き換え処理は中止されました。");
    case RunOutcome::Rewritten: return QStringLiteral("書き換え処理は正常に終了しました。");
    case RunOutcome::NotFound: break;
    }
    return QStringLiteral("書き換え箇所が見つかりませんでした。");
}
