# Shared by the Wine test scripts (sourced).

# A host path as Wine shows it: the host's root directory is drive Z:.
winpath() { echo "Z:$1" | tr / '\\'; }

# Runs a command in DIR with the stand-in powershell's folder BIN as the search
# path, answering from SCENARIO and logging its calls to LOG.
#   with_standin DIR BIN SCENARIO LOG COMMAND...
with_standin() {
  local dir=$1 bin=$2 scenario=$3 log=$4
  shift 4
  (cd "$dir" && WINEPATH=$(winpath "$bin") FAKE_POWERSHELL_SCENARIO=$(winpath "$scenario") \
    FAKE_POWERSHELL_LOG=$(winpath "$log") "$@")
}

# What a console shows for a command line run in one: a pseudo-terminal makes
# Wine give the program a console; its escape sequences and carriage returns
# are taken out.
in_console() { script -qec "$1" /dev/null | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r'; }
