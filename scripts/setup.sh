#!/usr/bin/env bash
# Installs what the project needs to build and test from Debian's packages.
# Idempotent and quiet: it installs only what is missing.
#   scripts/setup.sh          what the build, the tests and CI need
#   scripts/setup.sh --bench  that, and the other OCR programs the full
#                             benchmark sets pdatool against (ocrmypdf brings
#                             Ghostscript and some 25 packages, kept out of CI)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config
  libgtest-dev googletest libbenchmark-dev
  libcurl4-openssl-dev libssl-dev libtiff-dev libtiff-tools libpng-dev libjpeg-dev zlib1g-dev
  libcpp-httplib-dev nlohmann-json3-dev
  nodejs chromium
  python3 python3-pyftpdlib openssl
  qpdf poppler-utils libvips-tools
  pybind11-dev python3-dev python3-pil python3-numpy python3-distributed python3-cryptography python3-psutil python3-pytest
  python3-matplotlib
  clang-14 libclang-rt-14-dev
  valgrind strace binutils
  bindfs
  tesseract-ocr tesseract-ocr-eng libtesseract-dev libleptonica-dev fonts-dejavu-core
)
if [ "${1:-}" = --bench ]; then packages+=(ocrmypdf img2pdf); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm comes with some builds of nodejs, else from Debian's package of its own.
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The viewer's packages from npm (OpenSeadragon, and playwright-core for the
# browser tests, which drives Debian's chromium and downloads no browser), at
# the versions viewer/package.json names; no lock file is written.
viewer_packages_installed() {
  node -e '
    const wanted = require("./viewer/package.json");
    for (const [name, version] of Object.entries({...wanted.dependencies, ...wanted.devDependencies})) {
      let installed = null;
      try { installed = require(`./viewer/node_modules/${name}/package.json`).version; } catch {}
      if (installed !== version) process.exit(1);
    }'
}
if ! viewer_packages_installed; then
  echo "setup: installing the viewer's npm packages"
  (cd viewer && npm install --no-package-lock --no-audit --no-fund --loglevel=error >/dev/null)
fi
