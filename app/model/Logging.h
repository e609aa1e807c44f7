// SPDX-License-Identifier: AGPL-3.0-or-later
// The application's logging categories, one per area ("quorvenda.app.<area>"):
// enable them with QT_LOGGING_RULES, e.g. "quorvenda.app.*.debug=true".
#pragma once

#include <QLoggingCategory>

namespace quorvenda {

Q_DECLARE_LOGGING_CATEGORY(lcImport)
Q_DECLARE_LOGGING_CATEGORY(lcPreview)
Q_DECLARE_LOGGING_CATEGORY(lcProcessing)
Q_DECLARE_LOGGING_CATEGORY(lcSaving)
Q_DECLARE_LOGGING_CATEGORY(lcHistory)
Q_DECLARE_LOGGING_CATEGORY(lcVerify)
Q_DECLARE_LOGGING_CATEGORY(lcShell)

} // namespace quorvenda
