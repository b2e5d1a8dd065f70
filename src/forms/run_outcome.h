/*
 * Supplies the wording of the box that reports an outcome.
 */
#pragma once

#include "record/run_flags.h"

#include <QString>

QString MessageOf(RunOutcome outcome);

inline const QString outcomeCaption = QStringLiteral("ファイル書き換え処理");
