#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again:
# only missing packages are fetched. With --bench it also installs what the benchmark scripts
# in bench/ use beside the build (CI does not run them, so it does not install them).
# Removing the downloaded package files afterwards (`sudo apt-get clean`) frees their space.
set -euo pipefail

PKGS=(
  build-essential cmake pkg-config ccache git
  clang llvm
  juce-modules-source
  libtiff-dev libsqlite3-dev libjpeg-dev libpng-dev zlib1g-dev
  libimagequant-dev cimg-dev libpotrace-dev libpolyclipping-dev
  libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxext-dev libxrender-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core
  python3 libimage-exiftool-perl libtiff-tools imagemagick x11-utils x11-apps xdotool strace
  # A window manager for the walkthroughs that drive the window as on a desktop, and xrefresh,
  # which makes every window paint itself again for a reference picture.
  openbox x11-xserver-utils
  # Two tests compare our median filters with OpenCV's, run by Debian's /usr/bin/python3.
  python3-opencv
  # The network tests serve HTTPS on loopback with a certificate that openssl makes for each run.
  openssl
)

# The window reader of the benchmark scripts, for Debian's /usr/bin/python3, and libvips as a
# program and as a library (bench_fx_blends measures it in its own process; the build finds it
# when it configures, so configure again after installing it).
BENCH_PKGS=(python3-xlib libvips-tools libvips-dev)
if [ "${1:-}" = "--bench" ]; then
  PKGS+=("${BENCH_PKGS[@]}")
fi

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
