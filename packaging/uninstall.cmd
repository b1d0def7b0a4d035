@echo off
rem uninstall.cmd: removes the installed collection, whichever version it is,
rem silently and without restarting; the package deletes its daily task.
rem For tools that deploy a command line and do not know which version a
rem host has. collection.txt stays, and its folder with it; a data folder
rem left empty goes. The log, where only administrators create files:
rem %SystemRoot%\Logs\collection-uninstall.log.
rem Exit status: 0 when it removed collection, or found nothing to remove (a
rem second run); otherwise Windows Installer's own (3010 when a restart is
rem needed to finish; any other, such as 1603, when it was not removed).
setlocal
set "system=%SystemRoot%\System32"
rem The package writes its product code here; /reg:64 reads it from a 32-bit
rem command prompt too.
set "product="
for /f "tokens=1,2,*" %%A in ('"%system%\reg.exe" query HKLM\Software\collection /v ProductCode /reg:64 2^>nul') do (
  if /i "%%A"=="ProductCode" set "product=%%C"
)
if not defined product exit /b 0
start "" /wait "%system%\msiexec.exe" /x "%product%" /qn /norestart /l*v "%SystemRoot%\Logs\collection-uninstall.log"
exit /b %ERRORLEVEL%
