@echo off
rem drivereport: metrics, tables and plots of drive logs. It runs on the lab's
rem own Python 3 (from python.org; tick "Add python.exe to PATH"), which needs
rem pandas, matplotlib and SciPy:   py -m pip install pandas matplotlib scipy
setlocal
set "PYTHONPATH=%~dp0;%PYTHONPATH%"
if not defined DRIVEREPORT_DRIVETEST set "DRIVEREPORT_DRIVETEST=%~dp0drivetest.exe"
where py >nul 2>nul
if %errorlevel%==0 (
  py -3 -m drivereport %*
) else (
  python -m drivereport %*
)
exit /b %errorlevel%
