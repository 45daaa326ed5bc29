"""The package installed by cmake --install works from the prefix alone."""
import os
import subprocess
import sys

import pytest

BUILD_DIR = os.environ.get("LUMPDA_BUILD_DIR", "")
SITE = f"lib/python{sys.version_info.major}.{sys.version_info.minor}/dist-packages"

# Writes and reads a page and its text, then names the libraries the process loaded.
PROGRAM = """
import sys, numpy, lumpda
from PIL import Image
lumpda.write(sys.argv[1], numpy.eye(16, dtype=bool), dpi=300)
with Image.open(sys.argv[1]) as image:
    assert image.format == "PDA" and image.info["dpi"] == (300.0, 300.0)
assert isinstance(lumpda.open(sys.argv[1]).ocr().text, str)
print(lumpda.__file__)
print("\\n".join(line.split()[-1] for line in open("/proc/self/maps") if "liblumpda" in line))
"""


@pytest.mark.skipif(not BUILD_DIR, reason="LUMPDA_BUILD_DIR names no build")
def test_installed_package_imports_from_the_prefix_and_loads_its_libraries(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", str(prefix)], check=True, capture_output=True)
    environment = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    environment["PYTHONPATH"] = str(prefix / SITE)

    done = subprocess.run([sys.executable, "-c", PROGRAM, str(tmp_path / "page.pda")], env=environment,
                          capture_output=True, text=True, cwd=tmp_path)

    assert done.returncode == 0, done.stderr
    package, *libraries = done.stdout.split()
    assert package == str(prefix / SITE / "lumpda" / "__init__.py")
    assert libraries and all(os.path.realpath(path).startswith(str(prefix)) for path in libraries), libraries
    assert any("liblumpdaxx_recognition" in path for path in libraries), libraries
