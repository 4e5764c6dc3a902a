#!/bin/sh
# Runs a Windows program of the build under wine: the emulator of the Windows build's tests
# and the program the test scripts call. Unix device paths given to --com (a pseudo-terminal
# of momiro-box, /dev/pts/3) become wine's path of the same device (Z:\dev\pts\3).
# Without WINEPREFIX the prefix is a folder .wine beside the program. A crash ends the
# program with a non-zero status at once instead of opening wine's debugger.
# Usage: wine_run.sh PROGRAM.exe [ARGUMENTS...]
exe=$1
shift
: "${WINEPREFIX:=$(cd "$(dirname "$exe")" && pwd)/.wine}"
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=winedbg.exe=d;mscoree=d;mshtml=d}"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

winepath() { printf 'Z:%s' "$1" | tr / '\\'; }
n=$#
com=0
while [ "$n" -gt 0 ]; do
  arg=$1
  shift
  n=$((n - 1))
  if [ "$com" = 1 ]; then
    case "$arg" in ?=/*) arg="${arg%%=*}=$(winepath "${arg#?=}")" ;; esac
    com=0
  fi
  case "$arg" in
    --com) com=1 ;;
    --com=?=/*) v=${arg#--com=}; arg="--com=${v%%=*}=$(winepath "${v#?=}")" ;;
  esac
  set -- "$@" "$arg"
done
exec wine "$exe" "$@"
