# shellcheck shell=bash
# Shared by the Wine test scripts (sourced).

# What a scenario folder leaves out (uuid.out) the stand-in reads from here.
defaults=$(cd "$(dirname "${BASH_SOURCE[0]}")/../e2e/defaults" && pwd)

# A host path as Wine shows it: the host's root directory is drive Z:.
winpath() { echo "Z:$1" | tr / "\\\\"; }

# Makes a fresh folder for one run and sets `tmp` to it: the stand-in
# STANDIN as bin/powershell.exe, an empty working directory work/, and app/
# for a copy of the command. Every such folder goes when the script ends.
#   new_sandbox STANDIN
sandboxes=()
trap 'rm -rf "${sandboxes[@]}"' EXIT
new_sandbox() {
  tmp=$(mktemp -d)
  sandboxes+=("$tmp")
  mkdir "$tmp/bin" "$tmp/work" "$tmp/app"
  cp "$1" "$tmp/bin/powershell.exe"
}

# Runs a command in the sandbox's working directory with its bin/ as the
# search path, the stand-in answering from SCENARIO and logging its calls to
# $tmp/calls.log.
#   with_standin SCENARIO COMMAND...
with_standin() {
  local scenario=$1
  shift
  (cd "$tmp/work" && WINEPATH=$(winpath "$tmp/bin") FAKE_POWERSHELL_SCENARIO=$(winpath "$scenario") \
    FAKE_POWERSHELL_DEFAULTS=$(winpath "$defaults") FAKE_POWERSHELL_LOG=$(winpath "$tmp/calls.log") "$@")
}

# What a console shows for a command line run in one: a pseudo-terminal makes
# Wine give the program a console; its escape sequences and carriage returns
# are taken out.
in_console() { script -qec "$1" /dev/null | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r'; }

# A failure says what failed, then what the last run printed and which Wine
# processes are still running.
fail() {
  echo "FAILED: $1"
  local f
  for f in stdout calls.log; do
    if [ -s "$tmp/$f" ]; then echo "--- the last run's $f:"; cat "$tmp/$f"; echo; fi
  done
  echo "--- Wine processes:"
  pgrep -a -f 'wine|\.exe' || echo "(none)"
  exit 1
}

# A value of HKLM\Software\collection (64-bit view) as reg prints it, or
# nothing when it is not there. Under load Wine has failed to start reg.exe
# itself; a query that neither answered nor said the value is missing (reg's
# status 1) is made again, up to three times.
#   machine_value NAME
machine_value() {
  local attempt out status
  for attempt in 1 2 3; do
    status=0
    # shellcheck disable=SC2154 # wine is the sourcing script's
    out=$("$wine" reg query 'HKLM\Software\collection' /v "$1" /reg:64 2>/dev/null) || status=$?
    if [ "$status" = 1 ] || { [ "$status" = 0 ] && [ -n "$out" ]; }; then break; fi
    echo "lib.sh: reg query of $1 ended with $status and printed nothing (attempt $attempt)" >&2
  done
  tr -d '\r' <<<"$out" | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

# Whether the last run of collection-task (its output in $tmp/stdout, its
# status $1) never reached collection.exe because Wine failed to start it
# ("Internal error.", seen under load): such a run is made once more.
never_started() {
  [ "$1" = 2 ] && grep -q '^failed to start collection: fork/exec .*: Internal error\.$' "$tmp/stdout"
}
