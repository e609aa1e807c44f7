// SPDX-License-Identifier: AGPL-3.0-or-later
// Writes the benchmarks' 20-page sample statement (or, with --mixed, the
// document of text pages and full-page photos) to a file, for the
// whole-process comparisons of bench/compare-cli.
#include "StatementPdf.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  const bool mixed = argc == 3 && std::string(argv[1]) == "--mixed";
  if (argc != 2 && !mixed) {
    std::fprintf(stderr, "usage: write_statement_pdf [--mixed] OUT.pdf\n");
    return 2;
  }
  const auto& pdf = mixed ? quorvenda::bench::mixedPdf() : quorvenda::bench::statementPdf();
  std::ofstream out(argv[argc - 1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
  return out ? 0 : 1;
}
