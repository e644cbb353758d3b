; The Windows installer (scripts/windows.sh setup; docs/windows.md): the
; zip's folder installed for the invoking user alone, without administrator
; rights, under the user's own programs folder, with a Start menu shortcut,
; an entry in the installed programs list, and an uninstaller that leaves
; the player's handicap where it is. dist/windows/mksetup.sh runs makensis
; with /DVERSION /DICON /DOUTFILE and /DFILES, /DUNFILES: the folder's
; files, one by one, to install and to remove. Replays (*.zarnreplay) open
; in the game on a double-click: the extension is the user's, under
; HKCU\Software\Classes, and the uninstaller gives it back.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
; An installed file is dated when it is installed, not when it was built,
; and the installer holds no build's clock.
SetDateSave off
ManifestDPIAware true

!include FileFunc.nsh

!define NAME "Zarn Golf"
!define PUBLISHER "The zarngolf developers"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\zarngolf"
!define CLASSES "Software\Classes"
!define EXT ".zarnreplay"
!define PROGID "Zarngolf.Replay"
!define MIMETYPE "application/x-zarngolf-replay"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\zarngolf"
; A new version goes where the last one is.
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${NAME} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 The zarngolf developers, MIT License"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
  ; A version already here is taken out by its own uninstaller first, run
  ; in place and without a word, so that nothing of it stays that this one
  ; does not have; it keeps the handicap, as every uninstaller here does.
  IfFileExists "$INSTDIR\uninstall.exe" 0 fresh
    ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
    Delete "$INSTDIR\uninstall.exe"
  fresh:
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetShellVarContext current
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\zarngolf.exe" "" "$INSTDIR\zarngolf.exe" 0

  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\zarngolf.exe,0"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" $0

  ; Replays: the extension leads to the game's own file type, which the
  ; game opens with --replay; Explorer is told, so their icon shows at once.
  WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "${NAME} replay"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\zarngolf.exe,0"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\zarngolf.exe" --replay "%1"'
  WriteRegStr HKCU "${CLASSES}\${EXT}" "" "${PROGID}"
  WriteRegStr HKCU "${CLASSES}\${EXT}" "Content Type" "${MIMETYPE}"
  WriteRegStr HKCU "${CLASSES}\${EXT}\OpenWithProgids" "${PROGID}" ""
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)' ; SHCNE_ASSOCCHANGED
SectionEnd

Section "Uninstall"
  ; The files installed, each by name: images\Zarn.cfg, the player's
  ; handicap, is the game's and stays (docs/oddities.md), and with it the
  ; folders that hold it.
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${NAME}.lnk"
  DeleteRegKey HKCU "${UNINST_KEY}"

  ; The extension is given back only where it still leads here: a program
  ; installed since may have taken it, and keeps it.
  ReadRegStr $0 HKCU "${CLASSES}\${EXT}" ""
  StrCmp $0 "${PROGID}" 0 other_owner
    DeleteRegValue HKCU "${CLASSES}\${EXT}" ""
    ReadRegStr $0 HKCU "${CLASSES}\${EXT}" "Content Type"
    StrCmp $0 "${MIMETYPE}" 0 other_owner
      DeleteRegValue HKCU "${CLASSES}\${EXT}" "Content Type"
  other_owner:
  DeleteRegValue HKCU "${CLASSES}\${EXT}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKCU "${CLASSES}\${EXT}\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "${CLASSES}\${EXT}"
  DeleteRegKey HKCU "${CLASSES}\${PROGID}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)' ; SHCNE_ASSOCCHANGED
SectionEnd
