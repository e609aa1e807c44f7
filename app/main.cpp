// SPDX-License-Identifier: AGPL-3.0-or-later
// quorvenda: the desktop application.
#include "shell/QuorvendaApp.h"

int main(int argc, char** argv) {
  return quorvenda::runQuorvenda(argc, argv, [](QObject* parent) { return quorvenda::AppModel::create(parent); });
}
