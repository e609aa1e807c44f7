// SPDX-License-Identifier: AGPL-3.0-or-later
#include "model/Logging.h"

namespace quorvenda {

// Defines the categories declared in the header; the name given here is the one logging rules
// match, so renaming it breaks existing rules.
Q_LOGGING_CATEGORY(lcImport, "quorvenda.app.import")
Q_LOGGING_CATEGORY(lcPreview, "quorvenda.app.preview")
Q_LOGGING_CATEGORY(lcProcessing, "quorvenda.app.processing")
Q_LOGGING_CATEGORY(lcSaving, "quorvenda.app.saving")
Q_LOGGING_CATEGORY(lcHistory, "quorvenda.app.history")
Q_LOGGING_CATEGORY(lcVerify, "quorvenda.app.verify")
Q_LOGGING_CATEGORY(lcShell, "quorvenda.app.shell")

} // namespace quorvenda
