# collection: the remediation script of an Intune Remediation. Runs what the
# daily task runs, now, and ends with its status.
# ProgramW6432 is the 64-bit Program Files folder in a 32-bit PowerShell too.
& "$env:ProgramW6432\collection\collection-task.exe"
exit $LASTEXITCODE
