// SPDX-License-Identifier: AGPL-3.0-or-later
// Writes the benchmarks' 20-page sample statement to a file, for the
// whole-process comparisons of bench/compare-cli.
#include "StatementPdf.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_statement_pdf OUT.pdf\n");
    return 2;
  }
  const auto& pdf = quorvenda::bench::statementPdf();
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
  return out ? 0 : 1;
}
