#!/usr/bin/env bash
# Installs the Debian packages that are missing: those that building and running the program need, and with
# --tests those of the tests, the fuzz targets and the benchmarks as well.
#   scripts/install-deps.sh [--tests]
# While another apt or dpkg runs (an automatic update, say), it waits for it up to APT_LOCK_TIMEOUT seconds
# (default 600).
set -euo pipefail

PACKAGES=(
  build-essential patch cmake ninja-build pkg-config ccache
  juce-modules-source
  libboost-dev libboost-regex-dev zlib1g-dev
  libasound2-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
  libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev fonts-dejavu-core fonts-liberation2
  # run.sh starts the program under Xvfb when there is no display
  xvfb xauth
  # the install refreshes the desktop's caches of MIME types and desktop entries
  shared-mime-info desktop-file-utils
)
TEST_PACKAGES=(
  clang libclang-rt-14-dev lld
  libgtest-dev libbenchmark-dev libxtst-dev libxdamage-dev zip unzip
  openbox xdg-utils
  # xdg-mime asks mimetype for a file's type; without it, file, which knows no installed MIME types
  libfile-mimeinfo-perl
)

case "${1:-}" in
  "") ;;
  --tests) PACKAGES+=("${TEST_PACKAGES[@]}") ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac
lock_timeout="${APT_LOCK_TIMEOUT:-600}"
lock_poll=5

# dpkg calls a package installed also while its triggers wait to run.
declare -A installed
while read -r name state; do
  case "$state" in
    installed | triggers-pending | triggers-awaited) installed[$name]=1 ;;
  esac
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  if [ -z "${installed[$p]:-}" ]; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=()
if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo); fi
apt_get() {
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive LC_ALL=C apt-get -o DPkg::Lock::Timeout="$lock_timeout" "$@"
}

# apt-get waits for dpkg's locks by itself, but not for that of the package lists: an update that finds it
# taken is tried again.
update_package_lists() {
  local errors attempts=$((lock_timeout / lock_poll))
  errors="$(mktemp)"
  while ! apt_get update 2>"$errors"; do
    if ! grep -q "Could not get lock" "$errors" || [ "$attempts" -le 0 ]; then
      cat "$errors" >&2
      rm -f "$errors"
      return 1
    fi
    attempts=$((attempts - 1))
    echo "Waiting for another apt or dpkg to finish..." >&2
    sleep "$lock_poll"
  done
  cat "$errors" >&2
  rm -f "$errors"
}

echo "Installing: ${missing[*]}"
update_package_lists
apt_get install -y --no-install-recommends "${missing[@]}"
