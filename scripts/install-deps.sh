#!/usr/bin/env bash
# Installs the Debian packages that a purpose needs, when they are missing.
#   scripts/install-deps.sh build|run|test|bench|win32|deb ...
# (test takes in what the Windows program's tests and the package's need.)
# Runs apt-get update once before installing, non-interactively; uses sudo
# when not root.
set -euo pipefail

# The Wayland backend: its protocol code is generated (wayland-scanner comes
# with libwayland-dev), and Qt's Wayland platform shows its dialogs. Qt's
# lrelease makes the translation files.
build=(cmake g++ make pkg-config libpng-dev qt6-base-dev libwayland-dev wayland-protocols qt6-wayland
       qt6-l10n-tools)
fonts=(fonts-ipafont-gothic fonts-ipafont-mincho fonts-liberation2)
desktop=(xvfb xauth xdotool x11-utils imagemagick)
# A Wayland desktop for the end-to-end tests: sway headless with XWayland,
# grim for its screenshots, xhost to let the tests' user into XWayland; a
# compositing manager on X.
test=(libgtest-dev libgmock-dev python3-xlib openbox tint2 clang libclang-rt-14-dev
      sway swaybg xwayland grim x11-xserver-utils xcompmgr)
# The floor client of the benchmarks is a bare Xlib program (libx11-dev, libxext-dev).
bench=(libbenchmark-dev libpixman-1-dev libx11-dev libxext-dev python3 xpenguins oneko xcompmgr python3-xlib sway
       swaybg xwayland grim x11-xserver-utils)
# The Windows program: the cross compiler and ImageMagick for its icon.
win32=(cmake make g++-mingw-w64-i686 imagemagick)
# Its tests: Wine (its 32-bit half an i386 package) on a virtual screen.
wine=(wine wine64 wine32:i386 xvfb xauth xdotool x11-utils python3-xlib)
# The Debian package: its tools and the checkers of what it installs.
deb=(dpkg-dev file imagemagick lintian desktop-file-utils appstream man-db)
# The package's test: GLib's launcher starts its menu entry, librsvg draws
# its SVG icon.
package_test=(libgtk-3-bin librsvg2-bin)

wanted=()
for purpose in "$@"; do
  case "$purpose" in
    build) wanted+=("${build[@]}") ;;
    run) wanted+=("${build[@]}" "${fonts[@]}" "${desktop[@]}") ;;
    test) wanted+=("${build[@]}" "${fonts[@]}" "${desktop[@]}" "${test[@]}" "${win32[@]}" "${wine[@]}" "${deb[@]}"
                 "${package_test[@]}") ;;
    bench) wanted+=("${build[@]}" "${fonts[@]}" "${desktop[@]}" "${bench[@]}") ;;
    win32) wanted+=("${win32[@]}") ;;
    deb) wanted+=("${build[@]}" "${deb[@]}") ;;
    *) echo "install-deps: unknown purpose '$purpose'" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${wanted[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Keep only one of each.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
# An i386 package (wine32) needs the architecture known before the update.
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' &&
  ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
# Another install running at the same time holds dpkg's lock: wait for it.
apt=(apt-get -o DPkg::Lock::Timeout=900)
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq "${missing[@]}"
