#!/usr/bin/env bash
# The Windows Installer package under Wine, in a fresh prefix of its own:
# a silent install of the release's package, a run through the installed
# wrapper with the stand-in PowerShell, an upgrade to a higher version, a
# refused downgrade, and an uninstall.
#
#   tests/wine/msi-test.sh WINE EXE MAP COMMIT_FILE STANDIN SCENARIO FAILING_SCENARIO SCHTASKS
#
# SCENARIO must succeed and FAILING_SCENARIO fail with status 1 (tests/e2e).
# SCHTASKS is a stand-in schtasks.exe (fake_schtasks.cpp) that fails what
# FAKE_SCHTASKS_FAIL names: the command files' own statuses come from it.
set -euo pipefail
wine=$1 exe=$2 map=$3 commit_file=$4 standin=$5
scenario=$(cd "$6" && pwd) failing=$(cd "$7" && pwd) fake_schtasks=$8
# Any command that fails where no check expects it says so, with its line:
# no failure ends the test without a word (functions and command
# substitutions too; to standard error, which no substitution captures).
set -o errtrace
trap 'echo "FAILED: line $LINENO: \"$BASH_COMMAND\" ended with status $?" >&2' ERR
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/lib.sh"
new_sandbox "$standin"
# A failure says what failed, then what the last command run through Wine
# printed and which Wine processes are still running.
fail() {
  echo "FAILED: $1"
  local f
  for f in stdout stderr calls.log; do
    if [ -s "$tmp/$f" ]; then echo "--- the last run's $f:"; cat "$tmp/$f"; echo; fi
  done
  echo "--- Wine processes:"
  pgrep -a -f 'wine|\.exe' || echo "(none)"
  exit 1
}

# The release's package, version 9.9.9, and a higher one, 9.9.10, whose
# collection.exe differs by bytes appended after the image (it still runs).
python3 "$root/release/release.py" "$exe" "$map" "$commit_file" "$tmp/release" 9.9.9 >/dev/null
old_msi=$tmp/release/collection-9.9.9-x64.msi
mkdir "$tmp/next"
{ cat "$exe"; printf 'next version'; } >"$tmp/next/collection.exe"
python3 "$root/release/msi.py" "$tmp/next/collection-9.9.10-x64.msi" 9.9.10 "$tmp/next/collection.exe" >/dev/null
new_msi=$tmp/next/collection-9.9.10-x64.msi

export WINEPREFIX=$tmp/prefix
# Ends the prefix's wineserver before the sandbox goes, pass or fail.
trap '"$(dirname "$wine")/wineserver" -k 2>/dev/null; rm -rf "${sandboxes[@]}"' EXIT
bash "$here/prefix.sh" "$wine" "$WINEPREFIX" >/dev/null
# The stand-in answers where Windows keeps its PowerShell; the one first on
# the caller's search path is a decoy that cannot run at all, so a run that
# reaches it fails.
mkdir -p "$WINEPREFIX/drive_c/windows/system32/WindowsPowerShell/v1.0"
cp "$standin" "$WINEPREFIX/drive_c/windows/system32/WindowsPowerShell/v1.0/powershell.exe"
printf 'MZ: not a program' >"$tmp/bin/powershell.exe"
program=$WINEPREFIX/drive_c/Program\ Files/collection
data=$WINEPREFIX/drive_c/ProgramData/collection
msiexec() { local status=0; "$wine" msiexec "$@" /qn >/dev/null 2>&1 || status=$?; echo "$status"; }
# The products registered with Windows: "name version" per line.
registered() {
  "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
    awk '/^HKEY/ {name = ""} $1 == "DisplayName" {name = $3} $1 == "DisplayVersion" && name != "" {print name, $3}' |
    grep '^collection ' || true
}
# Runs a command file through cmd with the stand-in answering from SCENARIO;
# its status is printed, what it printed is in $tmp/stdout and $tmp/stderr.
wrapper() {
  local status=0
  rm -f "$tmp/calls.log"
  with_standin "$1" "$wine" cmd /c "$2" >"$tmp/stdout" 2>"$tmp/stderr" || status=$?
  echo "$status"
}
# Whether collection.txt in the data folder is SCENARIO's expected document.
wrote_expected() {
  cmp -s "$data/collection.txt" <(sed "s/@VERSION@/$(cat "$commit_file")/" "$1/expect.collection.txt")
}
# The wrapper's own failure: status 2, nothing printed, the command not run.
#   refused WRAPPER WHY
refused() {
  local status
  status=$(wrapper "$scenario" "$1")
  [ "$status" = 2 ] || fail "$2: the wrapper ended with $status, not 2"
  if [ -s "$tmp/stdout" ] || [ -s "$tmp/stderr" ]; then fail "$2: the wrapper printed $(cat "$tmp/stdout" "$tmp/stderr")"; fi
  [ ! -e "$tmp/calls.log" ] || fail "$2: the wrapper ran the command"
}

# Install, silently.
[ "$(msiexec /i "$(winpath "$old_msi")")" = 0 ] || fail "the install failed"
[ "$(registered)" = "collection 9.9.9" ] || fail "registered after the install: $(registered)"
for f in collection.exe $(grep -v '^#' "$root/packaging/files.txt" | xargs -n1 basename); do
  [ -f "$program/$f" ] || fail "not installed: $f"
done
cmp -s "$program/collection.exe" "$tmp/release/collection.exe" || fail "the installed collection.exe is not the release's"
cmp -s "$program/run-collection.cmd" "$root/packaging/run-collection.cmd" || fail "the installed wrapper differs"
[ -d "$data" ] || fail "no data folder C:\\ProgramData\\collection"
echo "installed: $(registered)"

# A run through the wrapper writes collection.txt in the data folder with the
# PowerShell of System32, not the decoy first on the caller's search path
# (which collection.exe run directly does take); a failing run's status comes
# through; the wrapper's own failure is 2.
wrapper_path='C:\Program Files\collection\run-collection.cmd'
status=0
with_standin "$scenario" "$wine" "$program/collection.exe" >"$tmp/stdout" 2>/dev/null || status=$?
if [ "$status" != 1 ] || ! grep -q 'fork/exec' "$tmp/stdout"; then fail "the decoy powershell was not in the way: $status"; fi
status=$(wrapper "$scenario" "$wrapper_path")
[ "$status" = 0 ] || fail "the run through the wrapper ended with $status: $(cat "$tmp/stdout")"
[ "$(cat "$tmp/calls.log")" = "$(printf 'adapters 1\nuuid\nadapters 2')" ] ||
  fail "the stand-in in System32 did not answer: $(cat "$tmp/calls.log")"
wrote_expected "$scenario" || fail "collection.txt in the data folder is not the expected document"
[ ! -e "$tmp/work/collection.txt" ] || fail "the wrapper wrote into the caller's folder"
status=$(wrapper "$failing" "$wrapper_path")
[ "$status" = 1 ] || fail "a failing run through the wrapper ended with $status, not 1"
cmp -s "$tmp/stdout" "$failing/expect.stdout" || fail "the failing run's message: $(cat "$tmp/stdout")"
# Called from another command file, the wrapper leaves the caller's
# variables as they were.
printf '@echo off\r\nset "PATH=C:\\caller"\r\ncall "%s"\r\necho %%ERRORLEVEL%% [%%PATH%%] [%%data%%] [%%attributes%%]\r\n' \
  "$wrapper_path" >"$tmp/app/caller.cmd"
[ "$(wrapper "$scenario" "$(winpath "$tmp/app/caller.cmd")")" = 0 ] || fail "the calling command file failed"
[ "$(tr -d '\r' <"$tmp/stdout")" = '0 [C:\caller] [] []' ] || fail "the wrapper changed its caller's variables: $(cat "$tmp/stdout")"
cp "$root/packaging/run-collection.cmd" "$tmp/app/"
refused "$(winpath "$tmp/app/run-collection.cmd")" "without collection.exe beside it"
mv "$data" "$data.away"
refused "$wrapper_path" "without its data folder"
# A link in place of the data folder (Wine shows a Unix symbolic link to a
# folder as a reparse point, as Windows shows a junction): nothing is written
# where it leads.
ln -s "$data.away" "$data"
rm "$data.away/collection.txt"
refused "$wrapper_path" "with a link in place of its data folder"
[ ! -e "$data.away/collection.txt" ] || fail "the wrapper wrote through a link in place of its data folder"
rm "$data"
mv "$data.away" "$data"
# The folder swapped for a link between the wrapper's first check and its
# move into the folder: a copy of the installed wrapper waits there until
# the swap is made, and its second check refuses the link.
swapped=$program/run-swapped.cmd
python3 - "$program/run-collection.cmd" "$swapped" <<'EOF'
import sys
text = open(sys.argv[1], newline='').read()
move = 'cd /d "%data%"\r\n'
pause = 'echo ready>"%SWAP_READY%"\r\n:wait\r\nif not exist "%SWAP_GO%" goto wait\r\n'
assert text.count(move) == 1, 'the wrapper moves into the data folder once'
open(sys.argv[2], 'w', newline='').write(text.replace(move, pause + move))
EOF
rm -f "$data/collection.txt" "$tmp/ready" "$tmp/go"
SWAP_READY=$(winpath "$tmp/ready") SWAP_GO=$(winpath "$tmp/go") wrapper "$scenario" "$(winpath "$swapped")" \
  >"$tmp/swap.status" &
swap_run=$!
for _ in $(seq 600); do [ -e "$tmp/ready" ] && break; sleep 0.1; done
[ -e "$tmp/ready" ] || fail "the paused wrapper never reached its move"
mv "$data" "$data.away"
ln -s "$data.away" "$data"
touch "$tmp/go"
wait "$swap_run" || true
[ "$(cat "$tmp/swap.status")" = 2 ] || fail "a folder swapped for a link after the first check: the wrapper ended with $(cat "$tmp/swap.status"), not 2"
[ ! -e "$data.away/collection.txt" ] || fail "the wrapper wrote through a link swapped in after its first check"
rm "$data" "$swapped"
mv "$data.away" "$data"
[ "$(wrapper "$scenario" "$wrapper_path")" = 0 ] || fail "the run through the wrapper failed after the checks"
echo "wrapper: 0 and 1 passed through, 2 for its own failures (no collection.exe, no data folder, a link in its"
echo "place, before or after its move there); collection.txt written in the data folder by System32's powershell;"
echo "the caller's variables kept"

# Upgrade: one product afterwards, the new collection.exe in place.
[ "$(msiexec /i "$(winpath "$new_msi")")" = 0 ] || fail "the upgrade failed"
[ "$(registered)" = "collection 9.9.10" ] || fail "registered after the upgrade: $(registered)"
cmp -s "$program/collection.exe" "$tmp/next/collection.exe" || fail "the upgrade did not replace collection.exe"
[ -f "$data/collection.txt" ] || fail "the upgrade removed collection.txt"
echo "upgraded: $(registered)"

# Downgrade: refused (Windows Installer's 1603; Wine hands back its low
# byte), nothing changed.
status=$(msiexec /i "$(winpath "$old_msi")")
[ "$status" != 0 ] || fail "the older package installed over the newer one"
[ "$(registered)" = "collection 9.9.10" ] || fail "registered after the refused downgrade: $(registered)"
cmp -s "$program/collection.exe" "$tmp/next/collection.exe" || fail "the refused downgrade changed collection.exe"
echo "downgrade refused with status $status"

# Uninstall: the program folder and the registration go, collection.txt and
# so its folder stay.
[ "$(msiexec /x "$(winpath "$new_msi")")" = 0 ] || fail "the uninstall failed"
[ -z "$(registered)" ] || fail "still registered after the uninstall: $(registered)"
[ ! -e "$program" ] || fail "left behind: $(ls "$program")"
[ -f "$data/collection.txt" ] || fail "the uninstall removed collection.txt"
echo "uninstalled; kept: $(ls "$data")"

# Without a collection.txt, the uninstall takes the empty data folder too.
rm "$data/collection.txt"
[ "$(msiexec /i "$(winpath "$old_msi")")" = 0 ] || fail "the second install failed"
[ "$(msiexec /x "$(winpath "$old_msi")")" = 0 ] || fail "the second uninstall failed"
[ ! -e "$data" ] || fail "the empty data folder stayed"
echo "an uninstall without collection.txt removes the data folder"

# The command files, as a deployment tool runs them from a folder holding
# them and the package. Wine keeps only the low byte of a status, so each
# status is read inside Wine, by a command file that runs the one under test
# with cmd /c (Wine 8's cmd turns the status of a command file run with
# "call" into 1).
deploy=$tmp/deploy
mkdir "$deploy"
cp "$root/packaging/install.cmd" "$root/packaging/uninstall.cmd" "$deploy/"
# Wine's own status is then the low byte of the one printed: not a failure.
status_of() {
  printf '@echo off\r\ncmd /c "%s"\r\necho status=%%ERRORLEVEL%%\r\n' "$(winpath "$deploy/$1")" >"$tmp/status.cmd"
  local wine_status=0
  "$wine" cmd /c "$(winpath "$tmp/status.cmd")" >"$tmp/stdout" 2>"$tmp/stderr" || wine_status=$?
  echo "wine ended with $wine_status" >>"$tmp/stderr"
  tr -d '\r' <"$tmp/stdout" | sed -n 's/^status=//p'
}
# Wine's schtasks cannot list tasks (/query): a registered task is its file.
task=$WINEPREFIX/drive_c/windows/system32/tasks/collection
[ "$(status_of install.cmd)" = 536870913 ] || fail "install.cmd without a package beside it"
cp "$old_msi" "$new_msi" "$deploy/"
[ "$(status_of install.cmd)" = 536870913 ] || fail "install.cmd with two packages beside it"
rm "$deploy/$(basename "$new_msi")"
if [ -n "$(registered)" ] || [ -e "$task" ]; then fail "install.cmd refused, yet installed something"; fi

status=$(status_of install.cmd)
[ "$status" = 0 ] || fail "install.cmd ended with $status"
[ "$(registered)" = "collection 9.9.9" ] || fail "registered after install.cmd: $(registered)"
[ -f "$task" ] || fail "install.cmd registered no task"
[ -n "$(find "$WINEPREFIX/drive_c/users" -name collection-install.log)" ] || fail "install.cmd left no log"
cmp -s "$program/collection-task.xml" "$root/packaging/collection-task.xml" || fail "the installed task definition differs"
# The task's action, by hand: its command, with %ProgramFiles% as Windows
# expands it for SYSTEM.
action=$(python3 - "$program/collection-task.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
source = open(sys.argv[1], 'rb').read().decode('utf-16').split('\n', 1)[1]
ns = {'t': 'http://schemas.microsoft.com/windows/2004/02/mit/task'}
command = ET.fromstring(source).find('t:Actions/t:Exec/t:Command', ns).text
print(command.strip('"').replace('%ProgramFiles%', 'C:\\Program Files'))
PY
)
rm -f "$data/collection.txt"
status=$(wrapper "$scenario" "$action")
[ "$status" = 0 ] || fail "the task's action ($action) ended with $status: $(cat "$tmp/stdout")"
wrote_expected "$scenario" || fail "the task's action did not write collection.txt in the data folder"
echo "install.cmd: installed, task registered; its action wrote collection.txt"

status=$(status_of uninstall.cmd)
[ "$status" = 0 ] || fail "uninstall.cmd ended with $status"
[ -z "$(registered)" ] || fail "still registered after uninstall.cmd: $(registered)"
[ ! -e "$task" ] || fail "uninstall.cmd left the task"
[ ! -e "$program" ] || fail "uninstall.cmd left: $(ls "$program")"
[ -f "$data/collection.txt" ] || fail "uninstall.cmd removed collection.txt"
status=$(status_of uninstall.cmd)
[ "$status" = 0 ] || fail "a second uninstall.cmd ended with $status"
if [ ! -f "$data/collection.txt" ] || [ -n "$(registered)" ]; then fail "a second uninstall.cmd changed something"; fi
echo "uninstall.cmd: task and product removed, collection.txt kept; a second run ends with 0 and changes nothing"

# Their own statuses, from a schtasks that fails: the stand-in takes the
# place of Wine's own, loaded as a program of its own (native).
schtasks=$WINEPREFIX/drive_c/windows/system32/schtasks.exe
mv "$schtasks" "$schtasks.wine"
cp "$fake_schtasks" "$schtasks"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}schtasks.exe=n"
status=$(FAKE_SCHTASKS_FAIL=/Create status_of install.cmd)
[ "$status" = 536870914 ] || fail "install.cmd with a task it cannot register ended with $status, not 536870914"
[ "$(registered)" = "collection 9.9.9" ] || fail "install.cmd's 536870914, but not installed: $(registered)"
status=$(FAKE_SCHTASKS_FAIL=/Delete status_of uninstall.cmd)
[ "$status" = 536870915 ] || fail "uninstall.cmd with a task it cannot delete ended with $status, not 536870915"
[ "$(registered)" = "collection 9.9.9" ] || fail "uninstall.cmd's 536870915, yet the product went: $(registered)"
status=$(FAKE_SCHTASKS_FAIL="/Delete /Query" status_of uninstall.cmd)
[ "$status" = 0 ] || fail "uninstall.cmd with no task to delete ended with $status"
[ -z "$(registered)" ] || fail "uninstall.cmd with no task to delete left the product: $(registered)"
mv "$schtasks.wine" "$schtasks"
echo "command files' own statuses: install.cmd 536870914 (installed, no task), uninstall.cmd 536870915 (nothing removed)"
echo ok
