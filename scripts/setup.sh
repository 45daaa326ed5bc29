#!/usr/bin/env bash
# Installs what the project needs to build and test from Debian's packages.
# Idempotent and quiet: it installs only what is missing.
#   scripts/setup.sh          what the build, the tests and CI need
#   scripts/setup.sh --bench  that, and the other OCR programs the full
#                             benchmark sets pdatool against (ocrmypdf brings
#                             Ghostscript and some 25 packages, kept out of CI)
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev googletest libbenchmark-dev
  libcurl4-openssl-dev libssl-dev libtiff-dev libtiff-tools libpng-dev libjpeg-dev zlib1g-dev
  libcpp-httplib-dev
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
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
