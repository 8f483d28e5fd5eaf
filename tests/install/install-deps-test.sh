#!/usr/bin/env bash
# scripts/install-deps.sh against stand-ins for dpkg-query, apt-get, sudo and sleep: which packages it takes
# for installed, which it asks apt-get for, and how it waits for another apt or dpkg.
#   install-deps-test.sh <install-deps.sh>
set -uo pipefail
script="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/sonavire-install-deps-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fakes="$work/bin"
mkdir -p "$fakes"

# States of the packages, "name want status" per line as dpkg keeps them; a package not listed is installed,
# one listed as "unknown" was never heard of.
cat >"$fakes/dpkg-query" <<'EOF'
#!/usr/bin/env bash
declare -A wants states
while read -r name want state; do
  [ -n "$name" ] || continue
  wants[$name]="$want"
  states[$name]="$state"
done <"$FAKE_STATES"
format="" status=0
for argument in "$@"; do
  case "$argument" in
    -f=*) format="${argument#-f=}" ;;
    -*) ;;
    *)
      want="${wants[$argument]:-install}" state="${states[$argument]:-installed}"
      if [ "$state" = unknown ]; then
        echo "dpkg-query: no packages found matching $argument" >&2
        status=1
        continue
      fi
      line="${format//'${Package}'/$argument}"
      line="${line//'${Status}'/$want ok $state}"
      line="${line//'${db:Status-Want}'/$want}"
      printf '%b' "${line//'${db:Status-Status}'/$state}" ;;
  esac
done
exit "$status"
EOF

# Logs each call. An update fails as when another apt holds the lists' lock while FAKE_LISTS_LOCKED calls
# are left, or for good with "forever"; an install fails as when dpkg is busy unless it is told to wait.
cat >"$fakes/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "apt-get $*" >>"$FAKE_LOG"
case " $* " in
  *" update "*)
    left="$(cat "$FAKE_LISTS_LOCKED")"
    if [ "$left" = offline ]; then
      echo "E: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease" >&2
      exit 100
    fi
    if [ "$left" = forever ] || [ "$left" -gt 0 ]; then
      [ "$left" = forever ] || echo $((left - 1)) >"$FAKE_LISTS_LOCKED"
      echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
      exit 100
    fi ;;
  *" install "*)
    if ! [[ " $* " =~ " DPkg::Lock::Timeout="[1-9] ]]; then
      echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
      exit 100
    fi ;;
esac
EOF
printf '#!/usr/bin/env bash\nexec "$@"\n' >"$fakes/sudo"
printf '#!/usr/bin/env bash\necho "sleep $*" >>"$FAKE_LOG"\n' >"$fakes/sleep"
chmod +x "$fakes"/*

failures=0
# check <name> <expected exit status> <expected log> <states> <lists locked> [script arguments...]
check() {
  local name="$1" expectedStatus="$2" expectedLog="$3" states="$4" locked="$5"
  shift 5
  printf '%s\n' "$states" >"$work/states"
  echo "$locked" >"$work/locked"
  : >"$work/log"
  local status=0
  FAKE_STATES="$work/states" FAKE_LOG="$work/log" FAKE_LISTS_LOCKED="$work/locked" APT_LOCK_TIMEOUT=15 \
    PATH="$fakes:/usr/bin:/bin" bash "$script" "$@" >"$work/output" 2>&1 || status=$?
  local log
  log="$(sed 's/-o DPkg::Lock::Timeout=15 //' "$work/log")"
  if [ "$status" != "$expectedStatus" ] || [ "$log" != "$expectedLog" ]; then
    failures=$((failures + 1))
    printf 'FAILED: %s\n  exit %s, expected %s\n  calls:\n%s\n  expected:\n%s\n  output:\n%s\n' "$name" \
      "$status" "$expectedStatus" "$log" "$expectedLog" "$(cat "$work/output")"
  fi
}

half_there='cmake hold installed
ninja-build install unknown
ccache deinstall config-files
libboost-dev install triggers-pending
zlib1g-dev install triggers-awaited
xauth install half-configured
clang install not-installed
'
install_line='apt-get install -y --no-install-recommends'

check "all there: apt-get is not called" 0 "" "" 0
check "packages waiting for triggers or held count as installed; the test tools only with --tests" 0 \
  "apt-get update
$install_line ninja-build ccache xauth" "$half_there" 0
check "--tests adds the test tools" 0 \
  "apt-get update
$install_line ninja-build ccache xauth clang" "$half_there" 0 --tests
check "an update that finds the lists locked waits and tries again" 0 \
  "apt-get update
sleep 5
apt-get update
sleep 5
apt-get update
$install_line ccache" "ccache install not-installed" 2
check "the wait for the lists' lock is bounded" 1 \
  "apt-get update
sleep 5
apt-get update
sleep 5
apt-get update
sleep 5
apt-get update" "ccache install not-installed" forever
check "other update failures are not waited out" 1 "apt-get update" "ccache install not-installed" offline
check "an unknown option is refused" 2 "" "" 0 --all

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all cases passed"
