@echo off
rem uninstall.cmd: deletes collection's daily task, then removes the installed
rem collection, silently and without restarting. For tools that deploy a
rem command line. collection.txt stays, and its folder with it; a data folder
rem left empty goes. The log:
rem %TEMP%\collection-uninstall.log.
rem Exit status: 0 when it removed collection, or found nothing to remove (a
rem second run); otherwise Windows Installer's own (3010 when a restart is
rem needed to finish; any other, such as 1603, when it was not removed), or
rem this file's own, which has bit 29 set so that no Windows code is it:
rem   536870915 (0x20000003)  the task is there and could not be deleted
setlocal
set "system=%SystemRoot%\System32"
rem The package writes its product code here; /reg:64 reads it from a 32-bit
rem command prompt too.
set "product="
for /f "tokens=1,2,*" %%A in ('"%system%\reg.exe" query HKLM\Software\collection /v ProductCode /reg:64 2^>nul') do (
  if /i "%%A"=="ProductCode" set "product=%%C"
)
if not defined product (
  rem Not installed: a task left behind by a removal without this file goes.
  "%system%\schtasks.exe" /Delete /TN collection /F >nul 2>&1
  exit /b 0
)
"%system%\schtasks.exe" /Delete /TN collection /F >nul 2>&1
if errorlevel 1 (
  "%system%\schtasks.exe" /Query /TN collection >nul 2>&1
  if not errorlevel 1 exit /b 536870915
)
start "" /wait "%system%\msiexec.exe" /x "%product%" /qn /norestart /l*v "%TEMP%\collection-uninstall.log"
exit /b %ERRORLEVEL%
