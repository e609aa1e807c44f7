// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

namespace quorvenda {

/// Called with a folder that nothing could show, so that the user can be told where it is.
using RevealFailed = std::function<void(const QString& folder)>;

/// Shows the files selected in the desktop's file manager (freedesktop FileManager1
/// over D-Bus); where no file manager answers, opens the folders that hold them; where
/// nothing opens a folder either, reports it.
void revealInFileManager(const QList<QUrl>& files, const RevealFailed& failed = {});

} // namespace quorvenda
