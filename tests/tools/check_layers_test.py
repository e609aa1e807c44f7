# SPDX-License-Identifier: AGPL-3.0-or-later
"""tools/check-layers on small trees: each case is a tree of files and the
faults the check must report (by file and line), none for a sound tree."""
import pathlib
import runpy
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
check = runpy.run_path(str(ROOT / "tools" / "check-layers"))["check"]

# Present in every tree: one public and one private header per area used below.
BASE = {
    "engine/include/quorvenda/core/Bitmap.h": "",
    "engine/core/ImageCodecs.h": "",
    "engine/include/quorvenda/watermark/WatermarkOptions.h": '#include "quorvenda/core/Bitmap.h"\n',
    "engine/watermark/GlyphPaths.h": "",
    "engine/include/quorvenda/mark/MarkPayload.h": '#include "quorvenda/watermark/WatermarkOptions.h"\n',
    "engine/include/quorvenda/roads/PDFPipeline.h": "",
    "engine/roads/RoadInternals.h": "",
    "engine/roads/PDFPipeline.cpp": '#include "core/ImageCodecs.h"\n#include "quorvenda/mark/MarkPayload.h"\n',
    "cli/main.cpp": '#include "quorvenda/roads/PDFPipeline.h"\n#include "Common.h"\n',
    "app/model/Model.cpp": '#include "model/Model.h"\n#include "quorvenda/core/Bitmap.h"\n',
}

CASES = [
    ("sound tree", {}, []),
    ("core includes a higher public header",
     {"engine/core/Bitmap.cpp": '#include "quorvenda/core/Bitmap.h"\n#include "quorvenda/roads/PDFPipeline.h"\n'},
     ["engine/core/Bitmap.cpp:2"]),
    ("watermark includes mark through a public header",
     {"engine/include/quorvenda/watermark/WatermarkOptions.h": '#include "quorvenda/mark/MarkPayload.h"\n'},
     ["engine/include/quorvenda/watermark/WatermarkOptions.h:1"]),
    ("mark includes a higher private header",
     {"engine/mark/Verifier.cpp": '\n#include "roads/RoadInternals.h"\n'},
     ["engine/mark/Verifier.cpp:2"]),
    ("a public header includes a private one",
     {"engine/include/quorvenda/mark/InvisibleMark.h": '#include "core/ImageCodecs.h"\n'},
     ["engine/include/quorvenda/mark/InvisibleMark.h:1"]),
    ("an old-style path to a header that is now public",
     {"engine/mark/Verifier.cpp": '#include "core/Bitmap.h"\n'},
     ["engine/mark/Verifier.cpp:1"]),
    ("the CLI includes a private header",
     {"cli/Common.cpp": '#include "quorvenda/core/Bitmap.h"\n#include "watermark/GlyphPaths.h"\n'},
     ["cli/Common.cpp:2"]),
    ("the app includes a private header",
     {"app/model/Model.cpp": '#include "model/Model.h"\n#  include "core/ImageCodecs.h"\n'},
     ["app/model/Model.cpp:2"]),
    ("an allowed private include",
     {"cli/Common.cpp": '#include "core/ImageCodecs.h"\n',
      "tools/layers-allowed.txt": "# debts\ncli/Common.cpp core/ImageCodecs.h\n"},
     []),
    ("an allowance whose include is gone",
     {"tools/layers-allowed.txt": "\ncli/Common.cpp core/ImageCodecs.h\n"},
     ["tools/layers-allowed.txt:2"]),
]


class CheckLayersTest(unittest.TestCase):
    def test_cases(self):
        for name, files, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                root = pathlib.Path(folder)
                for path, text in {**BASE, **files}.items():
                    (root / path).parent.mkdir(parents=True, exist_ok=True)
                    (root / path).write_text(text)
                faults = check(root)
                self.assertEqual([f.split(": ", 1)[0] for f in faults], expected, faults)


if __name__ == "__main__":
    unittest.main()
