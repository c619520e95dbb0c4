; The reference setup that the bench measures ours against: the same application
; packed by NSIS 3 (Debian's nsis package) the way a careful per-user setup of
; it would be written. It does what our silent install does: the one executable
; in a folder under the user's local application data, a start-menu and a
; desktop shortcut, the uninstall entry and the application key under
; HKEY_CURRENT_USER, and an uninstaller that removes all of it again.
;   64-bit Unicode stub, LZMA in one solid block (NSIS's best ratio, its
;   default 8 MiB dictionary), no administrator rights, its own CRC check of
;   the setup file at start (NSIS's default: the peer's verification).
; scripts/bench-peer passes the inputs:
;   makensis -V2 -DAPP_FILE=<application> -DEXE_NAME=<file name once installed>
;            (or -DAPP_DIR=<folder> for an application of many files, all of
;            it with File /r, EXE_NAME then its executable inside the folder)
;            -DPRODUCT=<name> -DVERSION=<version> -DPUBLISHER=<publisher>
;            -DOUT_FILE=<setup to write> reference.nsi
; Silent install: setup.exe /S; silent uninstall: uninstall.exe /S (NSIS copies
; the uninstaller to the temporary folder and runs it from there, as ours does).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
CRCCheck on

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define APP_KEY "Software\${PUBLISHER}\${PRODUCT}"

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\${PRODUCT}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
!ifdef APP_DIR
  File /r "${APP_DIR}/*"
!else
  File "/oname=${EXE_NAME}" "${APP_FILE}"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE_NAME}"
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\${EXE_NAME}"

  WriteRegStr HKCU "${APP_KEY}" "" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$DESKTOP\${PRODUCT}.lnk"
!ifdef APP_DIR
  ; What NSIS scripts of many files commonly do: the whole folder.
  RMDir /r "$INSTDIR"
!else
  Delete "$INSTDIR\${EXE_NAME}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
!endif
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${APP_KEY}"
  DeleteRegKey /ifempty HKCU "Software\${PUBLISHER}"
SectionEnd
