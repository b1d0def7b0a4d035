# collection: the detection script of an Intune Remediation. Prints the run's
# record as one line (collection-task.exe --summary) and ends with its
# status: 0 when the last run succeeded within two days, 1 otherwise.
# ProgramW6432 is the 64-bit Program Files folder in a 32-bit PowerShell too.
& "$env:ProgramW6432\collection\collection-task.exe" --summary
exit $LASTEXITCODE
