// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QList>
#include <QUrl>

namespace quorvenda {

/// Shows the files selected in the desktop's file manager (freedesktop FileManager1
/// over D-Bus); where no file manager answers, opens the folders that hold them.
void revealInFileManager(const QList<QUrl>& files);

} // namespace quorvenda
